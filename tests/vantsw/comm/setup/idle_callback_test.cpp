#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen_state.h"
#include "vantsw/ui/spinner.h"

namespace {

TEST_F(SetupTest, IdleCallbackTurnsTheSpinnerAFewStepsASecond) {
  // The link calls it every 10 ms; the spinner turns every kSpinnerStep.
  auto now = std::chrono::steady_clock::now();
  Screen().now = [&now] { return now; };
  std::string seen;
  for (int i = 0; i < 5 * kSpinnerStep / std::chrono::milliseconds(10); ++i) {
    EXPECT_EQ(LinkIdleCallback(0), 1);
    if (seen.empty() || seen.back() != console.CharAt(1, 80)) seen += console.CharAt(1, 80);
    now += std::chrono::milliseconds(10);
  }
  EXPECT_EQ(seen, "|\\-/|");
  EXPECT_EQ(::Setup().key_pending, 0);
}

TEST_F(SetupTest, IdleCallbackQueuesTypedKeysAndEscAborts) {
  struct Case {
    int key;
    int result, pending;
  };
  const Case cases[] = {{'x', 1, 1}, {kKeyF5, 1, 1}, {kKeyDown, 1, 2}, {kKeyPageUp, 1, 2},
                        {kKeyEsc, 0, 2}};
  for (const Case& c : cases) {
    ::Setup().key_pending = 0;
    console.Type(std::string(1, static_cast<char>(c.key)));
    EXPECT_EQ(LinkIdleCallback(0), c.result) << c.key;
    EXPECT_EQ(::Setup().key_pending, c.pending) << c.key;
    EXPECT_EQ(GetKey(0), c.key);  // put back for whoever reads next
  }
}

TEST_F(SetupTest, IdleCallbackRunsHotKeysAndLeavesQueuedKeysAlone) {
  int printed = 0;
  AddHotKey(kKeyF1, [&printed](int, int) { ++printed; });
  console.Type("\x91");
  EXPECT_EQ(LinkIdleCallback(0), 1);
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(::Setup().key_pending, 0);
  EXPECT_EQ(KeysQueued(), 0);

  StuffKey(kKeyEsc);  // typed earlier, already in the type-ahead queue
  EXPECT_EQ(LinkIdleCallback(0), 1);
  EXPECT_EQ(KeysQueued(), 1);
  RemoveHotKey(kKeyF1);
}

TEST_F(SetupTest, AHotKeyTypedAfterQueuedKeysWaitsItsTurn) {
  // "12", then F2, typed while a poll waited: run at once, the help would
  // act before the digits (and an entry begun with them would miss it).
  std::string order;
  AddHotKey(kKeyF2, [&order](int, int) { order += "help"; });
  console.Type("12\x92");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LinkIdleCallback(0), 1);
  EXPECT_EQ(order, "");
  EXPECT_EQ(KeysQueued(), 3);
  order += static_cast<char>(GetKey(0));
  order += static_cast<char>(GetKey(0));
  EXPECT_EQ(GetKey(0), 0);  // the hot key ran as it came out of the queue
  EXPECT_EQ(order, "12help");
  RemoveHotKey(kKeyF2);
}

}  // namespace
