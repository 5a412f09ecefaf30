// The register viewer against the simulated module over a pseudo-terminal:
// what it reads, what typing writes, how it leaves, and what a failing
// link does to it.
#include <gtest/gtest.h>

#include "sim_screen_fixture.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/tools/register_viewer.h"

namespace {

using vant_testing::SimScreenTest;
using vantsw::tools::RunRegisterViewer;

constexpr char kEsc[] = "\x1b", kDown[] = "\x8a", kRight[] = "\x8d", kF10[] = "\x9a";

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

}  // namespace
