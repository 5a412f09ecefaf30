#include "common/loader/loader_session.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace loader {

namespace {

// Writes never wait longer than this for the line (a stuck adapter).
constexpr int kWriteLimitMs = 5000;

// Longest time one flush keeps discarding input.
constexpr int kFlushLimitMs = 2000;

std::string Format(const char* format, va_list args) {
  char buf[1025];  // message boxes and log lines hold at most 1024 characters
  std::vsnprintf(buf, sizeof buf, format, args);
  return buf;
}

bool IsStatusDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int DigitValue(uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

std::vector<std::string> StatusTexts(int status) {
  static const struct {
    int bit;
    const char* text;
  } kTexts[] = {
      {kWriteVerifyFailed, "Write verification failed."},
      {kProgrammingVoltageLow,
       "Programming voltage low.  Check LOAD/NORMAL switch."},
      {kByteProgramFailed, "Byte program failed."},
      {kBlockEraseFailed, "Block erase failed."},
      {kNoReply, "Timed out waiting for reply."},
  };
  std::vector<std::string> out;
  for (const auto& t : kTexts)
    if (status & t.bit) out.push_back(t.text);
  return out;
}

bool IsTypeName(const std::string& text) {
  if (text.size() < 3) return false;
  for (size_t i = 0; i < 3; ++i)
    if (text[i] < 'A' || text[i] > 'Z') return false;
  for (size_t i = 3; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20) return false;
  return true;
}

LoaderSession::LoaderSession(const RunOptions& options, LoaderView& view,
                             const std::atomic<bool>* cancel)
    : options_(options), view_(view), cancel_(cancel) {}

LoaderSession::~LoaderSession() { ClosePort(); }

void LoaderSession::Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  view_.LogMessage(text, false);
}

void LoaderSession::LogReplace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  view_.LogMessage(text, true);
}

void LoaderSession::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  view_.ReportError(text);
}

void LoaderSession::Trace(const char* format, ...) {
  if (!options_.verbose) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  view_.LogMessage(text, false);
}

int LoaderSession::Baud() const {
  return port_ ? port_->Settings().baud : 0;
}

void LoaderSession::ClosePort() {
  if (port_) port_->Close();
  port_.reset();
}

bool LoaderSession::OpenLoaderPort(int baud, bool quiet) {
  ClosePort();
  port_failed_ = false;
  std::string why;
  port_ = serial::SerialPort::Open(options_.port, &why);
  open_refused_ = !port_;
  if (!port_) {
    if (!quiet) {
      // The box keeps its familiar text; the log says what Linux said
      // (missing device, busy port, no access to the dialout group).
      if (!why.empty()) Log("%s", why.c_str());
      Error("Can't open COM port \"%s\"", options_.port.c_str());
    }
    return false;
  }
  fast_ = false;
  serial::LineSettings s;
  s.baud = baud;
  s.data_bits = 8;
  s.stop_bits = 1;
  // The loader speaks 8N1. Our port layer configures the line when it opens
  // it, so there is no earlier parity of the port's own to keep.
  s.parity = serial::Parity::None;
  s.parity_check = false;
  s.cts_flow = false;
  if (!port_->Configure(s)) {
    int err = errno;
    Log("Failed with error %d: %s", err, port_->LastError().c_str());
    ClosePort();
    return false;
  }
  return true;
}

int LoaderSession::ReadBytes(uint8_t* buf, size_t count, int timeout_ms) {
  if (!port_ || port_failed_) return 0;
  // A pause of T between bytes, and T plus 1 ms per byte in all.
  int n = port_->Read(buf, count, timeout_ms,
                      timeout_ms + static_cast<int>(count));
  if (n < 0) {
    port_failed_ = true;
    Log("The port %s failed: %s", options_.port.c_str(),
        port_->LastError().c_str());
    return 0;
  }
  return n;
}

bool LoaderSession::WriteText(const std::string& text) {
  if (!port_ || port_failed_) return false;
  int n = port_->Write(reinterpret_cast<const uint8_t*>(text.data()),
                       text.size(), kWriteLimitMs);
  if (n < 0) {
    port_failed_ = true;
    Log("The port %s failed: %s", options_.port.c_str(),
        port_->LastError().c_str());
    return false;
  }
  return n == static_cast<int>(text.size());
}

void LoaderSession::FlushInput(bool log, int timeout_ms) {
  uint8_t buf[kReplyBufferSize];
  // A line that never falls silent (a babbling device, noise on a loose
  // cable) must not hold the run forever: after this long the next command
  // goes out anyway, and its reply decides.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushLimitMs);
  while (std::chrono::steady_clock::now() < give_up) {
    int n = ReadBytes(buf, sizeof buf, timeout_ms);
    if (n <= 0) return;
    if (log)
      Trace("Flushing Rx:%s<=\n",
            std::string(reinterpret_cast<char*>(buf), n).c_str());
  }
}

void LoaderSession::DrainInput(bool log) {
  if (!port_ || port_failed_) return;
  uint8_t buf[kReplyBufferSize];
  // Bounded like FlushInput: a babbling line must not hold the run.
  for (size_t total = 0; total < 64 * kReplyBufferSize;) {
    int n = port_->ReadNow(buf, sizeof buf);
    if (n < 0) {
      port_failed_ = true;
      Log("The port %s failed: %s", options_.port.c_str(), port_->LastError().c_str());
      return;
    }
    if (n == 0) return;
    total += static_cast<size_t>(n);
    if (log)
      Trace("Flushing Rx:%s<=\n", std::string(reinterpret_cast<char*>(buf), n).c_str());
  }
}

std::string LoaderSession::ReadLine(int timeout_ms) {
  std::string line;
  // One byte at a time, so the line ends at its carriage return and what
  // follows stays for the flush; a reply longer than the buffer is cut.
  while (line.size() < kReplyBufferSize - 1 && !port_failed_) {
    uint8_t c;
    if (ReadBytes(&c, 1, timeout_ms) != 1 || c == '\r') break;
    line.push_back(static_cast<char>(c));
  }
  return line;
}

int LoaderSession::SendCommand(const std::string& command, int timeout_ms) {
  // Whatever could still be arriving was waited out after the reply that
  // left it (a rejected or missing reply, a text reply); what a good status
  // reply leaves is already here. Waiting out the flush timeout before every
  // command would cost each data record and XSVF frame 100 ms.
  if (style_.flush_before_command) DrainInput();
  for (int attempt = 0; attempt < options_.retries && !port_failed_;
       ++attempt) {
    // Once Cancel is pressed a command is not repeated: a repeated record or
    // erase would change the module the operator asked to leave alone.
    if (attempt > 0 && Cancelled()) break;
    Trace("=>%s\n", command.c_str());
    if (!WriteText(command)) break;
    if (timeout_ms == 0) return 0;
    uint8_t reply[7];
    int n = ReadBytes(reply, sizeof reply, timeout_ms);
    if (n == 7 && IsStatusDigit(reply[0]) && IsStatusDigit(reply[1]) &&
        reply[2] == '\r')
      return DigitValue(reply[0]) * 16 + DigitValue(reply[1]);
    Trace("Rejecting Reply:%s<=\n",
          std::string(reinterpret_cast<char*>(reply), n).c_str());
    FlushInput(true, style_.retry_flush_ms);
  }
  return kNoReply;
}

bool LoaderSession::QueryModule(const std::string& command, const char* label,
                                int timeout_ms) {
  reply_.clear();
  if (style_.flush_before_query) FlushInput();
  const int attempts = style_.query_attempts ? style_.query_attempts : options_.retries;
  for (int attempt = 0; attempt < attempts && !port_failed_; ++attempt) {
    // Cancel ends a query within one reply timeout, however many retries
    // are set.
    if (attempt > 0 && Cancelled()) return false;
    Trace("=>%s\n", command.c_str());
    if (!WriteText(command)) break;
    reply_ = ReadLine(timeout_ms);
    if (!reply_.empty()) {
      if (label) Log("%s \"%s\"", label, reply_.c_str());
      if (command == ":N\r")
        view_.SetModuleLine("Connected module is " + reply_);
      FlushInput(true, style_.retry_flush_ms);
      return true;
    }
    FlushInput();
  }
  if (label && !Cancelled()) Error("%s", style_.not_responding);
  return false;
}

bool LoaderSession::FindLoader(bool quiet) {
  for (int rate : kLoaderRates) {
    if (!OpenLoaderPort(rate, quiet)) {
      // A device that does not open (missing, busy, no access) opens at no
      // other rate either: one report, not one for each rate.
      if (open_refused_) break;
      continue;
    }
    if (QueryModule(":N\r", nullptr, 500) && IsTypeName(reply_)) return true;
    if (port_failed_ || Cancelled()) break;
  }
  ClosePort();
  return false;
}

void LoaderSession::GoFast() {
  if (!port_) return;
  // Our reads take their timeouts per call, so the port cannot refuse them
  // and "Port changes locked" never arises here.
  FlushInput(false);
  Trace("=>:B57600\n");
  WriteText(":B57600\r");
  std::string reply = ReadLine(500);
  Trace("<=%s\n", reply.c_str());
  int rate = 57600;
  if (!reply.empty() && reply[0] == '*') {
    FlushInput(true, 10);
    Trace("=>:B38400\n");
    WriteText(":B38400\r");
    reply = ReadLine(500);
    Trace("<=%s\n", reply.c_str());
    if (!reply.empty() && reply[0] == '*') return;
    rate = 38400;
  }
  if (port_failed_ || !OpenLoaderPort(rate, false)) return;
  Trace("=>:N\n");
  WriteText(":N\r");
  reply = ReadLine(500);
  if (reply.empty()) {
    // The loader stayed at its basic rate.
    OpenLoaderPort(kLoaderRates[0], false);
  } else {
    Trace("<=%s\n", reply.c_str());
    Trace("Module configured for fast transfer.\n");
    Log("Module configured for fast transfer.");
    fast_ = true;
  }
  FlushInput();
}

}  // namespace loader
