// The statistics view against the simulated module over a pseudo-terminal.
#include <gtest/gtest.h>

#include "tests/vantsw/tools/sim_screen_fixture.h"
#include "vantsw/config/statistics_view.h"

namespace vantsw::config {
namespace {

using vant_testing::SimScreenTest;

constexpr char kEsc[] = "\x1b", kPgDn[] = "\xba", kPgUp[] = "\xbb";

// Only single-bit codes get a name, and 0 reads None. A mix of bits such as 3, or a bit with no
// name such as 4096, reads Unknown.
TEST(StickyStatusText, OneBitNamesOneCondition) {
  EXPECT_STREQ(StickyStatusText(0), "None");
  EXPECT_STREQ(StickyStatusText(1), "Ring complete");
  EXPECT_STREQ(StickyStatusText(16), "Failure remote bus");
  EXPECT_STREQ(StickyStatusText(2048), "Map beyond max latency");
  EXPECT_STREQ(StickyStatusText(3), "Unknown");
  EXPECT_STREQ(StickyStatusText(4096), "Unknown");
}

class StatisticsViewTest : public SimScreenTest {
 protected:
  // The view has read the module at least once more from now on.
  std::function<bool()> ReadAgain() {
    // seen is shared so its value survives between calls of the returned predicate. The first call
    // stores the current request count plus one, so the predicate turns true only once two more
    // requests have been logged.
    auto seen = std::make_shared<size_t>(0);
    return [this, seen] {
      if (*seen == 0) *seen = Requests().size() + 1;
      return Requests().size() > *seen;
    };
  }
  // Sets a register in the simulated module's image, which the view picks up on its next read.
  void Pin(int reg, std::uint16_t value) { Module().Set(reg, value); }
};

TEST_F(StatisticsViewTest, StickyStatusKeepsTheLastCodeUntilZeroAndZeroClearsExactlyTheCounters) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Known values on every row of page 1; 1811..1819 are all non-zero.
  for (int reg = 1799; reg <= 1819; ++reg)
    if (reg != 1801 && reg != 1802 && reg != 1804 && reg != 1805 && reg != 1810) Pin(reg, static_cast<std::uint16_t>(reg - 1700));
  Pin(1810, 16);

  // Once the failure text is shown, 1810 is set back to 0. The two steps that follow wait for the
  // module to be read again before the text is checked.
  console.Step(Shows(4, 46, "    Failure remote bus"), "", [&] { Pin(1810, 0); });
  console.Step(ReadAgain(), "");
  console.Step(ReadAgain(), "");
  // Z zeroes the counters and clears the sticky text to None. The status code is then set to 3,
  // which must show as Unknown.
  console.Step(Shows(4, 46, "    Failure remote bus"), "z");  // still there with 1810 back at 0
  console.Step(Shows(4, 46, "                  None"), "", [&] { Pin(1810, 3); });
  console.Step(Shows(4, 46, "               Unknown"), kEsc);
  RunStatisticsView();
  EXPECT_TRUE(console.AllStepsTaken());

  // Z sends a single write of 9 registers starting at 1811, the format being start then count.
  // 1808 and 1800 are left as they were.
  EXPECT_EQ(Writes(), (std::vector<std::string>{"WRITE 1811 9"}));
  for (int reg = 1811; reg <= 1819; ++reg) EXPECT_EQ(Module().Get(reg), 0) << reg;
  EXPECT_EQ(Module().Get(1808), 108) << "not a counter";
  EXPECT_EQ(Module().Get(1800), 100) << "not zeroed by the view";
  EXPECT_EQ(console.Text(3, 6, 5), "     ") << "the popup is gone";
}

TEST_F(StatisticsViewTest, PageOneShowsEveryValueInItsPlace) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Pin(1798, 0x00AB);
  Pin(1801, 321);
  Pin(1807, 1);
  Pin(1819, 65535);
  // The page is drawn from a single read of registers 1798-1819. 0x00AB shows in hex, and 65535 is
  // printed as an unsigned value.
  console.Step(Shows(23, 8, "'Need Test'"), "");
  console.Step(Shows(23, 63, " 65535"), "");
  console.Step(Shows(5, 64, " 00ab"), "");
  console.Step(Shows(8, 8, "Scan Time"), "");
  console.Step(Shows(8, 63, "   321"), "");
  console.Step(Shows(22, 63, "    On"), "");
  console.Step(Shows(24, 8, "PgUp or PgDn for more data. Z to zero. ESC to exit.  1 of 17"), std::string(kPgUp) + kEsc);
  RunStatisticsView();
  EXPECT_TRUE(console.AllStepsTaken());
}

TEST_F(StatisticsViewTest, PageSeventeenShowsDevice256AndZeroesItsPage) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Each device register packs the module error count in its high byte and the CRC error count in
  // its low byte: 0x0203 shows as 2 and 3.
  Pin(1793, 0x0203);  // device 256: 2 module errors, 3 CRC errors
  Pin(1794, 0x0405);
  std::string pages;
  for (int i = 0; i < 16; ++i) pages += kPgDn;
  console.Step(Shows(24, 60, " 1 of 17"), pages);
  console.Step(Shows(24, 60, "17 of 17"), "");
  console.Step(Shows(21, 8, "Module 256 Error Counters"), "");
  console.Step(Shows(21, 43, "           2            3"), "");
  // PgDn on the last page stays on page 17, and Z then zeroes that page.
  console.Step(Shows(5, 43, "           4            5"), std::string(kPgDn) + "Z");
  console.Step([&] { return Writes().size() >= 2; }, "");
  console.Step(Shows(24, 60, "17 of 17"), kEsc);
  RunStatisticsView();
  EXPECT_TRUE(console.AllStepsTaken());
  // Zeroing page 17 writes 1794 on its own, then 16 registers from 1778 for devices 241 to 256.
  // 1777, device 240, is left alone.
  EXPECT_EQ(Writes(), (std::vector<std::string>{"WRITE 1794 1", "WRITE 1778 16"}));
  EXPECT_EQ(Module().Get(1793), 0);
  EXPECT_NE(Module().Get(1777), 0) << "device 240 is on page 16";
  // Page 1's block of 22 registers, 1798-1819, is read whichever page is shown.
  EXPECT_TRUE(Logged("READ 1798 22")) << "page 1's registers are read on every page";
}

TEST_F(StatisticsViewTest, DeviceOneIsOnPageTwo) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Device 1 reads from 1538, and 0x0A0B shows as 10 and 11.
  Pin(1538, 0x0A0B);
  console.Step(Shows(24, 60, " 1 of 17"), kPgDn);
  console.Step(Shows(6, 43, "          10           11"), "");
  console.Step(Shows(6, 8, "Module   1 Error Counters"), kEsc);
  RunStatisticsView();
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_TRUE(Logged("READ 1538 16"));
}

TEST_F(StatisticsViewTest, AFailingLinkIsNamedOnTheFrameAndTheViewGoesOn) {
  vantsim::SimOptions options;
  // A short reply timeout keeps the ignored requests and their repeats from holding up the test.
  options.faults.ignore = 12;  // the first requests go unanswered, repeats and all
  ::Setup().record.timeout = 100;
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  Pin(1801, 321);

  std::string bottom, why;
  // Passes once the bottom row names the link's last error while the scan time has not yet been
  // shown.
  console.Step(
      [&] {
        bottom = console.RowText(25);
        why = LinkLastError(CurrentLink());
        return bottom.find(why) != std::string::npos && console.Text(8, 63, 6) != "   321";
      },
      "");
  // Once the value arrives, the bottom row is captured again so the final check can see the error
  // text is gone.
  console.Step(Shows(8, 63, "   321"), "", [&] { bottom = console.RowText(25); });
  console.Step(Shows(24, 60, " 1 of 17"), kEsc);
  RunStatisticsView();
  EXPECT_TRUE(console.AllStepsTaken());
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(bottom.find(why), std::string::npos) << "gone once the module answers: " << bottom;
}

// With no link there is nothing to poll: the view waits for a key instead
// of asking the keyboard again and again. The console says "no key" to
// every poll for a long while, and hands out Esc to a reader that waits.
TEST(StatisticsViewWithoutALink, WaitsForAKey) {
  // KeyWaiting answers "no key" for the first 5000 polls. A view that polls in a loop would run
  // the count far above 100, while a view that waits gets Esc straight away.
  class PollCountingConsole : public MemoryConsole {
   public:
    int KeyWaiting() override {
      ++polls;
      // After 5000 polls the key becomes visible, so even a polling view ends instead of hanging
      // the test.
      return polls > 5000 ? MemoryConsole::KeyWaiting() : 0;
    }
    int polls = 0;
  } console;
  ScreenReset();
  ASSERT_TRUE(ScreenInit(&console));
  // After SetupReset no link is open, so the view has nothing to poll.
  SetupReset();
  console.Type(kEsc);
  RunStatisticsView();
  EXPECT_LT(console.polls, 100) << "the view polled the keyboard in a loop";
  EXPECT_EQ(console.KeysLeft(), 0u);
  ScreenExit();
  ScreenReset();
}

}  // namespace
}  // namespace vantsw::config
