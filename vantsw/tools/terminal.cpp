#include "vantsw/tools/terminal.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/comm/sio/nt_sio.h"
#include "vantsw/tools/terminal_hex.h"
#include "vantsw/tools/terminal_io.h"
#include "vantsw/tools/terminal_keys.h"
#include "vantsw/tools/terminal_output.h"
#include "vantsw/tools/terminal_tty.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/screen.h"

namespace {

// Typed lines (hex codes, capture path) fit 79 characters; more are not
// taken.
constexpr size_t kLineBuffer = 80;
// Longest time received output waits in the buffers while bytes keep coming.
constexpr auto kShowEvery = std::chrono::milliseconds(20);

const char kExitLine[] = "Type contrl-End to exit terminal.  Type F7 to begin capture to a file.\n";
const char kSetupLine[] = "Type F9 to change terminal communication setup.\n";
const char kHexOnlyLine[] = "Type F5 to toggle hex-only output.\n";
const char kHexSendLine[] = "To send hex sequence, type INSERT key, enter hex codes, type ENTER.\n";

// While the terminal runs Ctrl-C is the device's: the byte 3 goes out
// instead of the program ending.
struct CtrlCAsKey {
  CtrlCAsKey() { CtrlCEndsProgram(0); }
  ~CtrlCAsKey() { CtrlCEndsProgram(1); }
};

bool OnSerialPort(uint16_t connection_type) {
  return connection_type >= kConnSyMax && connection_type <= kConnModbusAscii;
}

class Terminal {
 public:
  explicit Terminal(TerminalIo& io) : io_(io) {}
  ~Terminal() {
    if (capture_) std::fclose(capture_);
    if (port_) SioClose(port_);
  }

  LinkHandle* Run() {
    if (Setup().ports.empty()) FillPortList();
    if (CurrentLink() && LinkOnTerminalPort()) Borrow();
    if (!OpenPort()) return CurrentLink();
    CtrlCAsKey ctrlC;
    io_.EnterPlain();
    if (!LinkOnTerminalPort()) Print("NOTE: The terminal emulator is using %s\n", TerminalPort().c_str());
    Print("%s%s%s%s", kExitLine, kSetupLine, kHexOnlyLine, kHexSendLine);
    while (!exit_) {
      const int key = port_ ? io_.PollKey() : io_.WaitKey();
      if (key == kNoTerminalKey) {
        Poll();
        continue;
      }
      if (key < kPrefixedKey) SendByte(static_cast<uint8_t>(key));
      else FunctionKey(key & 0xFF);
    }
    return End();
  }

 private:
  static std::string TerminalPort() { return PortName(Setup().record.term_port); }

  static bool LinkOnTerminalPort() {
    const SetupRecord& r = Setup().record;
    return OnSerialPort(r.connection_type) && SameSerialPort(PortName(r.link_port), TerminalPort());
  }

  // The link gives its port up for the run; it is connected again at the end.
  void Borrow() {
    CloseCurrentLink();
    borrowed_ = true;
  }

  // Opens and sets up the terminal port; a port that does not open leaves
  // the terminal without one.
  bool OpenPort() {
    const SetupRecord& r = Setup().record;
    const std::string name = TerminalPort();
    const int status = SioOpen(name.c_str(), 3, 0, &port_);
    if (status != kSioOk) {
      port_ = nullptr;
      ErrorMessage("Can't open port: \"%s\".  Status = %ld.", name.c_str(), static_cast<long>(status));
      return false;
    }
    // Still in the full-screen display: a port that refuses its settings
    // ends the program, and the screen must be given back first.
    _setuart(port_, BaudRateValue(r.term_baud), r.term_data_bits + 7, r.term_stop_bits + 1, r.term_parity, 0);
    return true;
  }

  void ClosePort() {
    if (port_) SioClose(port_);
    port_ = nullptr;
  }

  void Poll() {
    uint8_t byte;
    unsigned n = 0;
    const int status = SioRead(port_, 0, 0, 0, &byte, 1, &n);
    if (n == 1) {
      Output(FormatReceived(byte, &display_));
      // A device that never pauses must still be seen as it talks.
      if (std::chrono::steady_clock::now() - lastFlush_ > kShowEvery) ShowOutput();
      return;
    }
    // The line is quiet: show what came.
    ShowOutput();
    if (status != kSioOk && status != kSioTimeout) {
      // The device went away (an adapter pulled): reading on would spin.
      Print("\nPort \"%s\" failed. Type F9 to change terminal communication setup.\n", TerminalPort().c_str());
      ClosePort();
    }
  }

  void ShowOutput() {
    io_.Flush();
    if (capture_) std::fflush(capture_);
    lastFlush_ = std::chrono::steady_clock::now();
  }

  void FunctionKey(int scan) {
    switch (scan) {
      case kScanF1: return SendText("\x1bOP");
      case kScanF2: return SendText("\x1bOQ");
      case kScanF3: return SendText("\x1bOR");
      case kScanF4: return SendText("\x1bOS");
      case kScanF5: return ToggleHexOnly();
      case kScanF7: return StartCapture();
      case kScanF8: return EndCapture();
      case kScanF9: return ChangeSettings();
      case kScanInsert: return SendHexSequence();
      case kScanCtrlEnd:
      case kScanF10: exit_ = true; return;
      default: return;  // arrows, Delete and the other keys do nothing
    }
  }

  void SendByte(uint8_t byte) {
    if (!port_) return;  // after a failed reopen nothing touches the port
    unsigned done = 0;
    SioWrite(port_, 0, 0, 0, &byte, 1, &done);
  }

  void SendText(const char* text) {
    for (; *text; ++text) SendByte(static_cast<uint8_t>(*text));
  }

  // The terminal's own messages: the console only.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) io_.Write(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
    io_.Flush();
  }

  // Received data: the capture file first, then the console.
  void Output(const std::string& bytes) {
    if (bytes.empty()) return;
    if (capture_ && std::fwrite(bytes.data(), 1, bytes.size(), capture_) != bytes.size()) {
      // A full disk must not pass for a capture that worked.
      std::fclose(capture_);
      capture_ = nullptr;
      io_.Write(bytes.data(), bytes.size());
      Print("\nWriting to capture file \"%s\" failed; capture ended.\n", capturePath_.c_str());
      display_.column = 1;
      return;
    }
    io_.Write(bytes.data(), bytes.size());
  }

  void ToggleHexOnly() {
    Output("\r\n");
    display_.hexOnly = !display_.hexOnly;
    Print("\nHEX %s\n", display_.hexOnly ? "ON" : "OFF");
    display_.column = 1;
  }

  void StartCapture() {
    if (capture_) {
      Print("\nCapture file: \"%s\" already open. Type F8 to close.\n", capturePath_.c_str());
    } else {
      if (capturePath_.empty()) Print("\nCapture to file? ");
      else Print("\nCapture to file (CR=\"%s\")? ", capturePath_.c_str());
      const std::string line = ReadLine();
      if (exit_) return;
      if (!line.empty()) capturePath_ = line;
      capture_ = std::fopen(capturePath_.c_str(), "w");
      if (capture_) Print("Copying output to: \"%s\". Type F8 to end capture.\n", capturePath_.c_str());
      else Print("Unable to open file: \"%s\" for write.\n", capturePath_.c_str());
    }
    display_.column = 1;
  }

  void CloseCapture() {
    Print("\nCapture file: \"%s\" closed.\n", capturePath_.c_str());
    std::fclose(capture_);
    capture_ = nullptr;
  }

  void EndCapture() {
    if (capture_) CloseCapture();
    else Print("\nCapture file not open. Type F7 to begin capture.\n");
    display_.column = 1;
  }

  void ChangeSettings() {
    ClosePort();
    io_.Flush();
    io_.LeavePlain();
    RequestFullRedraw();
    ConfigureTerminal(1);
    // The new port may be the link's: the link gives it up as at the start.
    if (CurrentLink() && LinkOnTerminalPort()) Borrow();
    OpenPort();
    io_.EnterPlain();
    Print("%s%s%s", kExitLine, kSetupLine, kHexSendLine);
  }

  void SendHexSequence() {
    Print("Enter hex codes to send: ");
    const std::string line = ReadLine();
    if (exit_) return;
    const HexSequence sequence = ParseHexSequence(line);
    for (unsigned char b : sequence.bytes) SendByte(b);
    if (sequence.invalid >= 0) Print("Invalid character in hex sequence: %02X\n", sequence.invalid);
  }

  // A line typed at the terminal, echoed, with Backspace; Enter ends it.
  std::string ReadLine() {
    std::string line;
    for (;;) {
      const int key = io_.WaitKey();
      if (key == '\r' || key == '\n') break;
      if (key == PrefixedKey(kScanCtrlEnd)) {
        // Only a terminal that has gone away sends this while a line is
        // typed; nothing more can come.
        exit_ = true;
        break;
      }
      if (key == 3) {
        SendByte(3);  // Ctrl-C stays the device's
      } else if (key == 8 || key == 0x7F) {
        if (!line.empty()) {
          line.pop_back();
          io_.Write("\b \b", 3);
        }
      } else if (key >= 0x20 && key < kPrefixedKey && line.size() < kLineBuffer - 1) {
        line.push_back(static_cast<char>(key));
        const char c = static_cast<char>(key);
        io_.Write(&c, 1);
      }
      io_.Flush();
    }
    io_.Write("\r\n", 2);
    io_.Flush();
    return line;
  }

  LinkHandle* End() {
    if (capture_) CloseCapture();
    ClosePort();
    io_.Flush();
    io_.LeavePlain();
    RequestFullRedraw();
    if (borrowed_ || LinkOnTerminalPort()) ConnectLink();
    return CurrentLink();
  }

  TerminalIo& io_;
  SioPort* port_ = nullptr;
  bool borrowed_ = false;
  bool exit_ = false;
  ReceivedDisplay display_;
  std::FILE* capture_ = nullptr;
  std::string capturePath_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

}  // namespace

bool SameSerialPort(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  char* ra = realpath(a.c_str(), nullptr);
  char* rb = realpath(b.c_str(), nullptr);
  const bool same = ra && rb && std::string(ra) == rb;
  std::free(ra);
  std::free(rb);
  return same;
}

LinkHandle* RunTerminal(TerminalIo& io) { return Terminal(io).Run(); }

LinkHandle* RunTerminal() {
  std::unique_ptr<TerminalIo> io = MakeTtyTerminalIo(ActiveConsole());
  return RunTerminal(*io);
}
