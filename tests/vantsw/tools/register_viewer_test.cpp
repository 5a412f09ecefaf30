// The register viewer against the simulated module over a pseudo-terminal:
// what it reads, what typing writes, how it leaves, and what a failing
// link does to it.
#include <gtest/gtest.h>

#include "sim_screen_fixture.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/config/poll_pause.h"
#include "vantsw/tools/register_viewer.h"

namespace {

using vant_testing::SimScreenTest;
using vantsw::tools::RunRegisterViewer;

constexpr char kEsc[] = "\x1b", kDown[] = "\x8a", kRight[] = "\x8d", kF10[] = "\x9a", kF2[] = "\x92",
               kF8[] = "\x98";

class RegisterViewerTest : public SimScreenTest {
 protected:
  SetupRecord& Record() { return ::Setup().record; }
  // Polled once more after the keys so far: the next read of the rows.
  std::function<bool()> Polled() {
    const size_t seen = Requests().size();
    return [this, seen] { return Requests().size() >= seen + 2; };
  }
};

TEST_F(RegisterViewerTest, ShowsEveryColumnAndWritesOneRegisterPerRadix) {
  vantsim::SimOptions options;
  options.holding_presets = {{1, {0x8000, 7, 7, 0x0001}}, {8193, {0x1234}}};
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  LinkHandle* link = CurrentLink();

  // Row 5 shows register 1 in every radix with its status word 8192 above.
  console.Step(Shows(5, 1, "    4x1  8000   32768  -32768  1000 0000 0000 0000    1234"), "");
  console.Step(Shows(5, 9, " 8000"), "1abc\r");                // HEX, register 1
  console.Step([] { return true; }, std::string(kDown) + kRight + "32769\r");  // UNSIGN, register 2
  console.Step([] { return true; }, std::string(kDown) + kRight + "-2\r");     // SIGNED, register 3
  console.Step([] { return true; }, std::string(kDown) + kRight + "1\r");      // BINARY, leftmost bit of 4
  console.Step(Shows(8, 31, " 1000 0000 0000 0001 "), kEsc);

  EXPECT_EQ(RunRegisterViewer(8192), link);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_EQ(Writes(), (std::vector<std::string>{"WRITE 1 1", "WRITE 2 1", "WRITE 3 1", "WRITE 4 1"}));
  EXPECT_EQ(Module().Get(1), 0x1ABC);
  EXPECT_EQ(Module().Get(2), 32769);
  EXPECT_EQ(Module().Get(3), 0xFFFE);
  EXPECT_EQ(Module().Get(4), 0x8001);
  EXPECT_TRUE(Logged("READ 1 20"));
  EXPECT_TRUE(Logged("READ 8193 20"));
  EXPECT_EQ(console.Text(5, 1, 7), "       ") << "the viewer clears its rows when it ends";
}

TEST_F(RegisterViewerTest, RegisterTypedInTheFirstColumnIsShownOnTheCursorRow) {
  vantsim::SimOptions options;
  options.holding_presets = {{100, {0xBEEF}}};
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  Record().rv_screen_size = 10;
  Record().rv_status_registers = 1;

  console.Step(Shows(5, 1, "    4x1"), std::string(kDown) + kDown + kDown + "\x8c\x8c" "100\r");
  console.Step(Shows(8, 1, "4x100  "), "");
  console.Step(Shows(8, 9, " BEEF"), kEsc);
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_EQ(console.Text(5, 1, 7), "       ");
  EXPECT_TRUE(Logged("READ 97 10"));
  EXPECT_TRUE(Writes().empty()) << "a register number is not written anywhere";
  for (const auto& line : Requests())
    EXPECT_TRUE(line.rfind("READ 8", 0) != 0 || line == "READ 8176 13") << "no status read: " << line;
}

TEST_F(RegisterViewerTest, ScrollingReadsWhatTheRowsShow) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Record().rv_start_register = 5;
  std::string downs(20, '\x8a');  // 19 to the last row, one more scrolls
  console.Step(Shows(5, 1, "    4x5"), "\xbb");  // Page Up at 5
  console.Step(Shows(5, 1, "    4x1"), downs);
  console.Step([&] { return Logged("READ 4 20") && console.Text(5, 1, 7) == "    4x4"; }, "");
  console.Step(Shows(22, 1, "   4x21"), kEsc, [&] {
    EXPECT_EQ(console.AttrAt(22, 10), StyleAttribute(kStyleBright)) << "the cursor is on register 21";
    EXPECT_EQ(console.AttrAt(21, 10), StyleAttribute(0));
  });
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_TRUE(Logged("READ 5 20"));
  EXPECT_TRUE(Logged("READ 1 20"));
  EXPECT_FALSE(Logged("READ 2 20")) << "Page Up at 5 stops at register 1";
}

TEST_F(RegisterViewerTest, InputRegistersAreReadWithoutStatusWords) {
  vantsim::SimOptions options;
  options.input_presets = {{1, {0x0055}}};
  Record().register_set = 1;
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  console.Step(Shows(5, 1, "    3x1  0055"), kEsc);
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_TRUE(Logged("READIN 1 20"));
  for (const auto& line : Requests())
    EXPECT_TRUE(line.rfind("READ ", 0) != 0 || line == "READ 8176 13") << "no holding or status read: " << line;
}

TEST_F(RegisterViewerTest, AScreenSizeChangedWithF8ActsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // F8, down to Screen Size, 5, Enter through the rest, no save.
  console.Step(Shows(24, 1, "   4x20"), "\x98\x8a\x8a" "5\r\r\r\r" "n");
  console.Step([&] { return Logged("READ 1 5") && console.Text(24, 1, 7) == "       "; }, "");
  console.Step(Shows(9, 1, "    4x5"), kEsc);
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_EQ(Record().rv_screen_size, 5);
}

TEST_F(RegisterViewerTest, StartNearTheEndShowsTheLastRegisterAndAFailedReadInTheErrorWindow) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Record().rv_start_register = 65530;
  Record().rv_identify = 1;
  std::string message, why;
  // A Sy/Max link's register range ends far below: the read fails with the
  // link's own text.
  console.Step(
      [&] {
        if (console.RowText(22).find("ERROR", 20) == std::string::npos) return false;
        message = console.RowText(23);
        why = LinkLastError(CurrentLink());
        return true;
      },
      kEsc, [&] {
        EXPECT_EQ(console.Text(5, 1, 14), "4x65517  ERROR");
        EXPECT_EQ(console.Text(24, 1, 14), "4x65536  ERROR");
      });
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  ASSERT_FALSE(why.empty());
  EXPECT_NE(message.find(why), std::string::npos) << message;
}

TEST_F(RegisterViewerTest, PriorityAndCrcHoldWhileItRunsAndPriorityIsClearedAfter) {
  vantsim::SimOptions options;
  options.check = vantsim::symax::CheckMode::Crc;  // nothing but CRC frames get through
  Record().error_check = 1;
  Record().rv_priority = 1;
  Record().rv_identify = 1;
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  LinkHandle* link = CurrentLink();
  LinkSetOptions(link, 0, 0);  // as a link opened before the setup asked for CRC

  int priority_seen = -1;
  console.Step([&] { return Logged("READ 1 20"); }, kEsc, [&] { priority_seen = link->priority; });
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_EQ(priority_seen, 1);
  EXPECT_EQ(link->priority, 0);
  EXPECT_NE(link->tx_flags & kTxCrc, 0) << "the setup's error check stays";
  for (const auto& line : Requests()) EXPECT_EQ(line.find("READ 8193"), std::string::npos) << "priority: no status";
}

TEST_F(RegisterViewerTest, EscDuringAReadEndsWithoutAnErrorWindow) {
  vantsim::SimOptions options;
  options.faults.ignore = 1000000;  // the module never answers
  Record().rv_identify = 1;
  Record().timeout = 3000;  // 30 s: only Esc can end this read soon
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  LinkHandle* link = CurrentLink();

  const auto start = std::chrono::steady_clock::now();
  console.Step([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); }, kEsc);
  EXPECT_EQ(RunRegisterViewer(8192), link);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_EQ(console.Beeps(), 0) << "no error window";
  EXPECT_EQ(::Setup().key_pending, 0);
}

TEST_F(RegisterViewerTest, ALinkFailingMidPollIsReportedAndPollingGoesOn) {
  vantsim::SimOptions options;
  // The first requests go unanswered, repeats and all; then the module is back.
  options.faults.ignore = 12;
  options.holding_presets = {{1, {0x4242}}};
  Record().rv_identify = 1;
  Record().rv_status_registers = 1;
  Record().timeout = 100;
  ASSERT_NO_FATAL_FAILURE(Connect(options));

  std::string message, why;
  bool error_rows = false;
  auto window_up = [&] {
    // The window's title, right of the rows' own "ERROR".
    if (console.RowText(22).find("ERROR", 20) == std::string::npos) return false;
    message = console.RowText(23);
    why = LinkLastError(CurrentLink());
    error_rows = console.Text(5, 10, 5) == "ERROR" && console.Text(24, 10, 5) == "ERROR";
    return true;
  };
  console.Answer(window_up, kF10);
  console.Step(Shows(5, 9, " 4242"), kEsc);
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_GE(console.Answered(), 1) << "the failure was shown in the error window";
  EXPECT_TRUE(error_rows) << "every row said ERROR meanwhile";
  ASSERT_FALSE(why.empty());
  EXPECT_NE(message.find(why), std::string::npos) << "the link's own words: " << message;
}

// Register 100 holds 4660 (0x1234) on the top row; each case types its keys
// once the row shows that value and ends the viewer after the next poll.
// The module's request log must hold exactly the writes listed.
TEST_F(RegisterViewerTest, OnlyAConfirmedChangedValueInRangeIsWritten) {
  vantsim::SimOptions options;
  options.holding_presets = {{100, {4660}}};
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  Record().rv_start_register = 100;
  Record().rv_status_registers = 1;
  const std::string unsign = kRight, sign = std::string(kRight) + kRight,
                    binary = std::string(kRight) + kRight + kRight;
  struct Case {
    const char* what;
    std::string keys;
    bool writes;
    std::uint16_t value;  // what register 100 holds afterwards
  } cases[] = {
      {"a refused letter, then Esc", unsign + "x" + kEsc, false, 4660},
      {"a refused letter, then Enter", unsign + "x\r", false, 4660},
      {"the same value typed again", unsign + "4660\r", false, 4660},
      {"digits, then Esc", unsign + "12" + kEsc, false, 4660},
      {"UNSIGN above 65535 stays open, Esc leaves it", unsign + "70000\r" + kEsc, false, 4660},
      {"SIGNED below -32768 stays open", sign + "-40000\r" + kEsc, false, 4660},
      {"HEX beyond four digits stays open", "12345\r" + std::string(kEsc), false, 4660},
      {"F2 during an entry, help closed, Esc", unsign + "12" + kF2 + "q" + kEsc, false, 4660},
      {"F8 during an entry leaves it unwritten", unsign + "12" + kF8 + "\r\r\r\r\r\rn", false, 4660},
      {"F2 during an entry, then typing goes on", unsign + "12" + kF2 + "q" + "3\r", true, 123},
      {"a refused value corrected by Backspace", unsign + "70000\r\xb9\r", true, 7000},
      {"UNSIGN 65535", unsign + "65535\r", true, 65535},
      {"SIGNED -32768", sign + "-32768\r", true, 0x8000},
      {"HEX written on Down", "abcd" + std::string(kDown), true, 0xABCD},
      {"BINARY across a separator", binary + "11111\r", true, 0xFA34},
      {"BINARY unchanged", binary + "0001\r", false, 4660},
      {"BINARY, then Esc", binary + "1111" + kEsc, false, 4660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module().Set(100, 4660);
    sim->Log().Clear();
    console.Step(Shows(5, 1, "  4x100  1234    4660"), c.keys);
    console.Step(Polled(), kEsc);
    RunRegisterViewer(8192);
    EXPECT_TRUE(console.AllStepsTaken());
    EXPECT_EQ(Writes(), c.writes ? std::vector<std::string>{"WRITE 100 1"} : std::vector<std::string>{});
    EXPECT_EQ(Module().Get(100), c.value);
  }
}

TEST_F(RegisterViewerTest, AFailedWriteShowsTheLinksText) {
  vantsim::SimOptions options;
  options.holding_presets = {{1, {7}}};
  Record().timeout = 20;
  Record().rv_identify = 1;
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  std::string message, why;
  auto window_up = [&] { return console.RowText(22).find("ERROR", 20) != std::string::npos; };
  // The module goes away between the read and the write.
  console.Step(Shows(5, 9, " 0007"), "5\r", [&] { sim->Stop(); });
  console.Step(
      [&] {
        if (console.RowText(22).find("ERROR", 20) == std::string::npos) return false;
        message = console.RowText(23);
        why = LinkLastError(CurrentLink());
        return true;
      },
      kF10);
  console.Step(window_up, kEsc);  // the reads fail from now on
  RunRegisterViewer(8192);
  EXPECT_TRUE(console.AllStepsTaken());
  ASSERT_FALSE(why.empty());
  EXPECT_NE(message.find(why), std::string::npos) << message;
}

// Trap Errors NO and Identify NO: no window and no identification stand
// between two reads, and a Sy/Max read beyond its register range fails
// before anything goes on the line. The viewer must still wait between
// tries. Time comes from a clock of the test's own, so nothing here
// depends on the machine's speed.
TEST_F(RegisterViewerTest, AReadThatFailsAtOnceIsTriedAgainOnlyAfterThePause) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Record().trap_errors = 1;
  Record().rv_identify = 1;
  Record().rv_start_register = 16380;  // 16380..16399: beyond 16384
  Record().rv_status_registers = 1;
  auto now = std::chrono::steady_clock::time_point{};
  vantsw::config::ThePollClock() = {[&] { return now; }, [&](std::chrono::milliseconds d) { now += d; }};
  int failures = 0;
  // Every failure reported asks whether to trap it: count them there.
  ErrorSources().trapErrors = [&, trap = ErrorSources().trapErrors] {
    ++failures;
    return trap();
  };
  const auto pause = vantsw::config::kPollPauseAfterFailure;
  // Three pauses, then an entry on a register whose read failed: there is
  // no value to prefill, so Enter after a refused letter writes nothing.
  console.Step([&] { return now.time_since_epoch() >= 3 * pause; }, std::string(kRight) + "x\r");
  std::string status;
  console.Step([&] { return now.time_since_epoch() >= 4 * pause; }, kEsc, [&] { status = console.RowText(25); });
  RunRegisterViewer(8192);
  vantsw::config::ResetPollClock();
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_GE(failures, 3);
  EXPECT_LE(failures, now.time_since_epoch() / pause + 2) << "one try per pause";
  EXPECT_NE(status.find("Illegal read register"), std::string::npos) << status;
  EXPECT_TRUE(Writes().empty());
}

}  // namespace
