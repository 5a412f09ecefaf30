// The terminal is updated once per key read, never per field written: a
// screen drawn field by field must reach a slow terminal as one update.
// A routine that works without reading keys shows its progress as it
// draws it, at a bounded rate.
#include <chrono>
#include <functional>
#include <string>

#include "ui_fixture.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/menu.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen_state.h"

namespace {
const char* const kItems[] = {"Read from disk", "Write to disk", "Edit configuration", nullptr};
const char* const kTree[] = {"oNline", "Edit configuration", nullptr,
                             "oFfline", "Read from disk", "Write to disk", nullptr,
                             "Quit", nullptr,
                             nullptr};
}  // namespace

using FlushTest = UiTest;

TEST_F(FlushTest, OneUpdatePerKeyRead) {
  const struct {
    const char* what;
    const char* keys;
    std::function<void()> run;
  } cases[] = {
      {"menu Down and Enter", "\x8A\x8A\r", [] { EXPECT_EQ(PullDown(kItems, 2, 10, 1, 0), 3); }},
      {"bar opens a pull-down, Esc closes it, Esc leaves", "f\x1B\x1B",
       [] { EXPECT_EQ(MenuBar(kTree, 1, 100), 0); }},
      // Left in a pull-down queues keys; those are not read from the
      // terminal and cost no update of their own.
      {"Left hands over to the neighbour's pull-down", "f\x8C\r",
       [] { EXPECT_EQ(MenuBar(kTree, 1, 100), 101); }},
      {"typing in a field", "ab\x08" "c\r",
       [] {
         char text[9] = "";
         EXPECT_EQ(EditLine(text, 5, 10, 8, ' ', " -~", "\r\x1B", 0), '\r');
         EXPECT_STREQ(text, "ac");
       }},
      {"a question popup, a wrong key beeps", "xy", [] { EXPECT_EQ(Confirm("Go on?"), 1); }},
      {"the error window", "a\x9A", [] { EXPECT_EQ(ErrorWindow("Read failed"), 1); }},
  };
  // No time passes while a screen is drawn: the count must not depend on
  // how fast a loaded machine draws.
  const auto frozen = std::chrono::steady_clock::now();
  Screen().now = [frozen] { return frozen; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    console.ClearLog();
    console.Type(c.keys);
    const size_t keys = console.KeysLeft();
    c.run();
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_EQ(console.Flushes(), static_cast<int>(keys));
  }
}

TEST_F(FlushTest, DrawingAloneNeverUpdatesTheTerminal) {
  SaveScreen();
  PutText("Register 4001", 3, 5, 20, ' ', 2);
  WinPrintf("%d entries", 4, 5, 0, ' ', 0, 50);
  Popup* popup = PopupOpen(10, 20, 14, 60, "OPTIMIZE MAP");
  ClearToEol(12, 22);
  PopupClose(&popup);
  ClearToEnd(20, 1);
  RefreshScreen();
  RequestFullRedraw();
  FullRedraw();
  EXPECT_GT(console.Writes(), 0);
  EXPECT_EQ(console.Flushes(), 0);
  // Until something shows progress before working without reading keys.
  UpdateScreen();
  EXPECT_EQ(console.Flushes(), 1);
}

// A screen that polls for keys while it refreshes values (online screens,
// the link's idle routine) updates the terminal at most once a frame, and
// a wait for a key always updates it first.
TEST_F(FlushTest, PollsUpdateAtMostOnceAFrame) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point now = Clock::now();
  Screen().now = [&now] { return now; };
  console.SetPollLimit(1000);

  EXPECT_EQ(ReadKey(0), 0);
  EXPECT_EQ(console.Flushes(), 1);
  for (int i = 0; i < 5; ++i) {
    PutText(std::to_string(i).c_str(), 1, 80, 1, ' ', 0);
    EXPECT_EQ(GetKey(0), 0);
  }
  EXPECT_EQ(console.Flushes(), 1) << "five polls within one frame";
  now += kScreenUpdateInterval;
  EXPECT_EQ(GetKey(0), 0);
  EXPECT_EQ(console.Flushes(), 2);
  UpdateScreenIfDue();
  EXPECT_EQ(console.Flushes(), 2);

  console.Type("x");
  EXPECT_EQ(WaitKey(), 'x');
  EXPECT_EQ(console.Flushes(), 3) << "a wait for a key is never skipped";
}

// A routine that draws as it works (the firmware download's "Programming"
// line, a record every 10 ms) is shown while it works, at most once an
// update interval; redrawing what is already there costs nothing.
TEST_F(FlushTest, ProgressDrawnWhileWorkingShowsAtABoundedRate) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  Screen().now = [&now] { return now; };
  for (int i = 0; i < 100; ++i) {  // one second of work
    WinPrintf("Programming %06X ", 12, 20, 40, ' ', 0, i * 8);
    now += 10ms;
  }
  EXPECT_GE(console.Flushes(), 10) << "shown as it goes";
  EXPECT_LE(console.Flushes(), 1000ms / kScreenUpdateInterval) << "at most once an interval";

  UpdateScreen();
  console.ClearLog();
  for (int i = 0; i < 100; ++i) {
    WinPrintf("Programming %06X ", 12, 20, 40, ' ', 0, 99 * 8);
    now += 10ms;
  }
  EXPECT_EQ(console.Flushes(), 0) << "nothing changed, nothing to show";
}
