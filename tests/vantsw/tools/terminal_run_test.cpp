// The terminal emulator over a pseudo-terminal pair: the test is the device
// on the master side and types at a scripted terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "borrow_fixture.h"
#include "common/serial/pty.h"
#include "vantsw/tools/terminal.h"
#include "vantsw/tools/terminal_io.h"
#include "vantsw/tools/terminal_keys.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The operator's terminal: keys from a script whose steps may wait until
// the output shows a text, or act as the device (write to the line).
class ScriptedTerminal : public TerminalIo {
 public:
  // Each call queues one step; PollKey hands the keys out in the order they were queued.
  void Key(int key) { steps_.push_back({key, {}, {}}); }
  // Each byte goes through uint8_t, so bytes above 0x7F arrive as keys 128 to 255 rather than as
  // negative values.
  void Type(const std::string& bytes) {
    for (char c : bytes) Key(static_cast<uint8_t>(c));
  }
  // A step with no key: the script stops at this point until `output` contains `text`.
  void WaitFor(const std::string& text) { steps_.push_back({kNoTerminalKey, text, {}}); }
  // Runs when PollKey reaches it, inside the terminal's own key polling, so the test can act as
  // the device at a known moment of the run.
  void Do(std::function<void()> action) { steps_.push_back({kNoTerminalKey, {}, std::move(action)}); }

  // The "<CLEAR>" mark lets a WaitFor match only text drawn after the terminal took over the
  // screen (the F9 test waits for it).
  void EnterPlain() override {
    ++entered;
    plain = true;
    output += "<CLEAR>";
  }
  void LeavePlain() override { plain = false; }
  void Clear() override { output += "<CLEAR>"; }
  // Output is only expected while the plain display is up; any write outside EnterPlain/LeavePlain
  // fails the test, though the bytes are still recorded.
  void Write(const char* bytes, size_t n) override {
    EXPECT_TRUE(plain) << "written while the full-screen display is up";
    output.append(bytes, n);
  }
  void Flush() override {}

  // Actions run and are skipped over. A wait step returns no key until its text shows. Once 20
  // seconds pass from its first poll, the failure is recorded and the rest of the script is
  // dropped, so the loop falls through to Ctrl-End and the run ends.
  int PollKey() override {
    while (!steps_.empty()) {
      Step& s = steps_.front();
      if (s.action) {
        auto action = std::move(s.action);
        steps_.pop_front();
        action();
        continue;
      }
      if (!s.wait.empty()) {
        if (output.find(s.wait) != std::string::npos) {
          steps_.pop_front();
          // Cleared so the next wait step gets its own 20 seconds.
          waitStart_ = {};
          continue;
        }
        // A default-constructed time point means "this wait has not started yet".
        if (waitStart_ == Clock::time_point{}) waitStart_ = Clock::now();
        if (Clock::now() - waitStart_ < std::chrono::seconds(20)) return kNoTerminalKey;
        ADD_FAILURE() << "never shown: " << s.wait << "\noutput: " << output;
        steps_.clear();
        break;
      }
      // A plain key step: it is popped before it is returned, so each key is given exactly once.
      const int key = s.key;
      steps_.pop_front();
      return key;
    }
    // The script is done: leave, so a test never hangs.
    return PrefixedKey(kScanCtrlEnd);
  }
  // This loop does end: PollKey returns Ctrl-End once the script is empty or a wait has timed out.
  int WaitKey() override {
    for (;;) {
      const int key = PollKey();
      if (key != kNoTerminalKey) return key;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Everything the terminal wrote, with "<CLEAR>" marks; both WaitFor and the assertions search
  // this text.
  std::string output;
  int entered = 0;
  bool plain = false;

 private:
  struct Step {
    int key;
    std::string wait;
    std::function<void()> action;
  };
  std::deque<Step> steps_;
  Clock::time_point waitStart_{};
};

// Shorthand for a prefixed scan-code key, as in the key-decoding tests.
int F(int scan) { return PrefixedKey(scan); }

class TerminalRunTest : public BorrowTest {
 protected:
  // Port 0 is the pty slave, where the terminal runs. Port 1 is a device that does not exist, so
  // tests that move the terminal or the link to port 1 see an open fail.
  void SetUp() override {
    BorrowTest::SetUp();
    pty = serial::Pty::Create();
    ASSERT_TRUE(pty);
    device = pty->OpenMaster();
    ASSERT_TRUE(device);
    ::Setup().ports = {pty->SlavePath(), "/dev/vant-no-such-tty"};
    ::Setup().record.term_port = 0;
    ::Setup().record.link_port = 1;
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable array and not a string literal.
    char pattern[] = "/tmp/vant-terminal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir);
    BorrowTest::TearDown();
  }

  // What reached the device since the last call.
  std::string Received() {
    std::string out;
    uint8_t buf[256];
    int n;
    while ((n = device->Read(buf, sizeof buf, 100, 300)) > 0) out.append(reinterpret_cast<char*>(buf), n);
    return out;
  }
  // Writes on the master side, so the bytes reach the terminal as received data.
  void Send(const std::string& bytes) {
    device->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::unique_ptr<serial::Pty> pty;
  std::unique_ptr<serial::SerialPort> device;
  ScriptedTerminal term;
  fs::path dir;
};

// Cursor keys, Delete, F6 and keys with no code send nothing. F1 to F4 go out as their Esc-O
// sequences. The final "z" shows that Ctrl-C did not end the run.
TEST_F(TerminalRunTest, TypedBytesReachTheDeviceUnchanged) {
  term.WaitFor("To send hex sequence");
  term.Do([&] { EXPECT_FALSE(console.ctrlCEnds) << "Ctrl-C is a key while the terminal runs"; });
  term.Type(std::string("a\x03\x1b\x7f\r\x1a", 6));
  // A NUL byte is queued by itself because a literal would end at it.
  term.Type(std::string(1, '\0'));
  term.Key(0xE9);
  for (int scan : {kScanF1, kScanF2, kScanF3, kScanF4, kScanUp, kScanDelete, kScanF6, kScanOther}) term.Key(F(scan));
  term.Type("z");  // still running after Ctrl-C and the ignored keys
  term.Key(F(kScanCtrlEnd));
  RunTerminal(term);
  // The expected count is 21: the 6 typed bytes, NUL, 0xE9, four 3-byte function-key sequences and
  // "z". The explicit length keeps the NUL inside the string.
  EXPECT_EQ(Received(), std::string("a\x03\x1b\x7f\r\x1a\0\xe9\x1bOP\x1bOQ\x1bOR\x1bOSz", 21));
  EXPECT_NE(term.output.find("NOTE: The terminal emulator is using " + pty->SlavePath()), std::string::npos);
  EXPECT_FALSE(term.plain) << "the full-screen display is back";
  EXPECT_TRUE(console.ctrlCEnds);
  EXPECT_TRUE(FullRedrawPending()) << "the menus are drawn again at the next refresh";
}

// BEL is dropped in plain mode. In hex mode the 27 bytes 00 to 1A fill one line of 26 entries,
// then " 1A" starts a new line.
TEST_F(TerminalRunTest, ReceivedBytesShownPlainAndInHex) {
  term.WaitFor("To send hex sequence");
  term.Do([&] { Send("A\aB\r\n"); });
  term.WaitFor("AB\r\n");
  term.Key(F(kScanF5));
  term.WaitFor("\nHEX ON\n");
  term.Do([&] {
    std::string bytes;
    for (int i = 0; i < 27; ++i) bytes.push_back(static_cast<char>(i));
    Send(bytes);
  });
  term.WaitFor(" 1A");
  term.Key(F(kScanF5));
  term.WaitFor("\nHEX OFF\n");
  RunTerminal(term);
  EXPECT_EQ(term.output.find('\a'), std::string::npos) << "BEL is dropped";
  std::string hexLine;
  for (int i = 0; i < 26; ++i) {
    char text[4];
    std::snprintf(text, sizeof text, " %02X", i);
    hexLine += text;
  }
  EXPECT_NE(term.output.find("\r\n\nHEX ON\n" + hexLine + "\r\n 1A\r\n\nHEX OFF\n"), std::string::npos)
      << term.output;
}

// The first capture gets "ab" and " 41". The second capture takes the remembered path and starts
// the file afresh, so the file ends holding only " 01".
TEST_F(TerminalRunTest, CaptureHoldsExactlyTheReceivedOutput) {
  const std::string path = (dir / "cap.txt").string();
  term.WaitFor("To send hex sequence");
  term.Key(F(kScanF8));
  term.WaitFor("Capture file not open. Type F7 to begin capture.\n");
  term.Key(F(kScanF7));
  term.WaitFor("\nCapture to file? ");
  term.Type(path + "\r");
  term.WaitFor("Copying output to: \"" + path + "\". Type F8 to end capture.\n");
  term.Do([&] { Send("ab\a"); });
  term.WaitFor("ab");
  term.Key(F(kScanF7));
  term.WaitFor("already open. Type F8 to close.\n");
  term.Key(F(kScanF5));
  term.Do([&] { Send("\x41"); });
  term.WaitFor(" 41");
  term.Key(F(kScanF8));
  term.WaitFor("\nCapture file: \"" + path + "\" closed.\n");
  term.Do([&] { Send("zz"); });
  term.WaitFor(" 7A 7A");
  // Capture again: an empty answer takes the path of the last capture and
  // starts the file afresh; Ctrl-End closes it on the way out.
  term.Key(F(kScanF7));
  term.WaitFor("(CR=\"" + path + "\")? ");
  term.Type("\r");
  term.WaitFor("Copying output to");
  term.Do([&] { Send("\x01"); });
  term.WaitFor(" 01");
  RunTerminal(term);
  EXPECT_NE(term.output.find("\nCapture file: \"" + path + "\" closed.\n"), std::string::npos);
  // " 01" alone shows that the second capture truncated the file and that Ctrl-End closed it.
  EXPECT_EQ(ReadFile(path), " 01");
}

// BEL is dropped from the capture as well ("ab\ac" is captured as "abc"). The line break before
// the HEX notice is captured, but the notice is not.
TEST_F(TerminalRunTest, FirstCaptureBytes) {
  const std::string path = (dir / "first.txt").string();
  term.Key(F(kScanF7));
  term.Type(path + "\r");
  term.WaitFor("Copying output to");
  term.Do([&] { Send("ab\ac"); });
  term.WaitFor("abc");
  term.Key(F(kScanF5));
  term.Do([&] { Send("A"); });
  term.WaitFor(" 41");
  term.Key(F(kScanF8));
  term.WaitFor("closed.\n");
  RunTerminal(term);
  // The line break before the HEX notice is output and captured; the
  // notice itself is the terminal's own and is not.
  EXPECT_EQ(ReadFile(path), "abc\r\n 41");
}

// With no earlier path, an empty answer tries to open "" and fails. A path inside a missing
// directory also fails, and the directory is not created.
TEST_F(TerminalRunTest, CaptureThatCannotBeCreatedLeavesNoFile) {
  term.Key(F(kScanF7));
  term.WaitFor("Capture to file? ");
  term.Type("\r");  // no path ever given
  term.WaitFor("Unable to open file: \"\" for write.\n");
  term.Key(F(kScanF7));
  term.Type((dir / "missing" / "cap.txt").string() + "\r");
  term.WaitFor("Unable to open file: \"" + (dir / "missing" / "cap.txt").string() + "\" for write.\n");
  term.Do([&] { Send("ok"); });
  term.WaitFor("ok");  // the terminal goes on without capture
  term.Type("y");
  RunTerminal(term);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(Received(), "y");
}

TEST_F(TerminalRunTest, TypedLinesAreBounded) {
  // 120 characters of 'p' push the answer past the line limit, so only the first 79 characters of
  // the typed path are kept.
  const std::string path = (dir / "missing" / std::string(120, 'p')).string();
  term.Key(F(kScanF7));
  term.Type(path + "\r");
  term.WaitFor("for write.\n");
  RunTerminal(term);
  const std::string kept = path.substr(0, 79);
  EXPECT_NE(term.output.find("Unable to open file: \"" + kept + "\" for write.\n"), std::string::npos)
      << term.output;
}

// "12  34" sends 12 00 34. "12 G5" sends 12 and reports the bad character as 47. In "7 0x\b\bd"
// the two Backspaces erase x and 0 (each echoed as "\b \b"), which leaves "7 d", so 07 0D are
// sent.
TEST_F(TerminalRunTest, InsertSendsTheTypedHexSequence) {
  term.Key(F(kScanInsert));
  term.WaitFor("Enter hex codes to send: ");
  term.Type("1b 5B 41\r");
  term.Key(F(kScanInsert));
  term.Type("12  34\r");
  term.Key(F(kScanInsert));
  term.Type("12 G5\r");
  term.WaitFor("Invalid character in hex sequence: 47\n");
  term.Key(F(kScanInsert));
  term.Type("7 0x\b\bd\r");  // Backspace takes back what was typed
  term.WaitFor("Enter hex codes to send: 7 0x\b \b\b \bd\r\n");
  RunTerminal(term);
  // The nine bytes are 1B 5B 41, 12 00 34, 12, then 07 0D.
  EXPECT_EQ(Received(), std::string("\x1b\x5b\x41\x12\x00\x34\x12\x07\x0d", 9));
}

// The terminal is moved onto the missing device. RunTerminal gives back no link, and the plain
// display is never entered.
TEST_F(TerminalRunTest, PortThatCannotBeOpenedStopsTheStart) {
  ::Setup().record.term_port = 1;
  console.Press({kInputF10});
  EXPECT_EQ(RunTerminal(term), nullptr);
  EXPECT_TRUE(Shown("Can't open port: \"/dev/vant-no-such-tty\".  Status = 133."));
  EXPECT_EQ(term.entered, 0) << "the terminal did not start";
}

// After the failed reopen, typed keys, a hex sequence and bytes sent by the device all go nowhere.
// The script then runs out, and Ctrl-End ends the run.
TEST_F(TerminalRunTest, AfterAFailedReopenNothingTouchesTheClosedPort) {
  term.WaitFor("To send hex sequence");
  // F9: the form moves the port on to the missing device and Enter takes
  // it; no save; the reopen fails.
  console.Type(" \r\r\r\r\rn");
  console.Press({kInputF10});
  term.Key(F(kScanF9));
  term.WaitFor("<CLEAR>Type contrl-End to exit terminal.  Type F7 to begin capture to a file.\n"
               "Type F9 to change terminal communication setup.\n"
               "To send hex sequence, type INSERT key, enter hex codes, type ENTER.\n");
  term.Type("abc");
  term.Key(F(kScanInsert));
  term.Type("41\r");
  term.Do([&] { Send("unseen"); });
  term.Key(F(kScanF1));
  RunTerminal(term);
  EXPECT_TRUE(Shown("Can't open port: \"/dev/vant-no-such-tty\".  Status = 133."));
  // The port chosen in the form stays in the record even though the save was declined.
  EXPECT_EQ(::Setup().record.term_port, 1);
  EXPECT_EQ(Received(), "") << "nothing was sent";
  EXPECT_EQ(term.output.find("unseen"), std::string::npos) << "nothing was read";
}

// The link's path is a symlink to the terminal's device. The terminal still closes the link while
// it runs (checked from inside the script), then connects it again through the alias, with no NOTE
// shown.
TEST_F(TerminalRunTest, LinkOnTheSamePortIsClosedAndConnectedAgain) {
  // The link names the device through another path (a by-id link).
  const std::string alias = (dir / "by-id-tty").string();
  fs::create_symlink(pty->SlavePath(), alias);
  ::Setup().ports = {pty->SlavePath(), alias};
  OpenLinkOn(1);
  term.Do([&] {
    EXPECT_EQ(links.closes, 1);
    EXPECT_EQ(CurrentLink(), nullptr);
  });
  term.Type("x");
  LinkHandle* after = RunTerminal(term);
  EXPECT_EQ(Received(), "x");
  EXPECT_EQ(term.output.find("NOTE:"), std::string::npos);
  ASSERT_EQ(links.opened, std::vector<std::string>{alias});
  EXPECT_NE(after, nullptr);
  EXPECT_EQ(after, CurrentLink());
}

// A link on a different device is neither closed nor reopened, and the same handle is returned.
TEST_F(TerminalRunTest, LinkOnAnotherPortStaysOpen) {
  OpenLinkOn(1);
  LinkHandle* link = CurrentLink();
  EXPECT_EQ(RunTerminal(term), link);
  EXPECT_EQ(links.closes, 0);
  EXPECT_TRUE(links.opened.empty());
}

}  // namespace
