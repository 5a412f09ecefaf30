// The two oFfline menu functions: their popups, and the link's error text in
// the error window when a transfer fails.

#include "vantsw/config/transfer/transfer_menu.h"

#include <gtest/gtest.h>

#include "sim_link.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config::testing {
namespace {

// Fixture for the menu tests: each test runs on a screen drawn into an in-memory console, so the
// drawn text, the typed-ahead keys and the open popups can all be checked, while SimLinkTest
// supplies the link and the simulated module.
class TransferMenuTest : public SimLinkTest {
 protected:
  void SetUp() override {
    // Resetting before init and again after exit keeps one test's screen state from reaching the
    // next.
    ScreenReset();
    ASSERT_TRUE(ScreenInit(&console));
  }
  void TearDown() override {
    ScreenExit();
    ScreenReset();
    SimLinkTest::TearDown();
  }
  // Matches a substring of any recorded run, so a title or a message counts as shown even when it
  // was drawn together with other text.
  bool Shown(const std::string& text) const {
    for (const auto& run : console.Runs())
      if (run.text.find(text) != std::string::npos) return true;
    return false;
  }
  MemoryConsole console;
};

TEST_F(TransferMenuTest, FetchFillsTheWorkingCopyQuietly) {
  Connect();
  // Register 1795 is the first of the three option registers the fetch reads, so this value should
  // arrive in option1.
  Module().Set(1795, 0x22);
  ModuleConfig cfg = DefaultConfig();
  // No keys scripted: an error window would fail the test by waiting.
  FetchMemoryFromMaster(link, cfg);
  EXPECT_EQ(cfg.option1, 0x22);
  EXPECT_TRUE(Shown("FETCH OFFLINE FROM VANT"));
  EXPECT_TRUE(Shown("Reading..."));
  // Zero means that every popup the menu function opened was closed again before it returned.
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(TransferMenuTest, FailedFetchShowsTheLinkErrorAndKeepsTheCopy) {
  Connect(SimLine().Silent().Timeout(20));
  ModuleConfig cfg = DefaultConfig();
  cfg.option1 = 0x55;
  const ModuleConfig before = cfg;
  // Typed ahead: the error window consumes this F10, and KeysLeft() of zero then proves that a
  // window waited for exactly one key.
  console.Type("\x9A");  // F10 acknowledges the error
  FetchMemoryFromMaster(link, cfg);
  EXPECT_TRUE(Shown("Read reply timeout"));
  EXPECT_EQ(console.KeysLeft(), 0u);
  // A failed fetch must not leave a partly filled working copy behind.
  EXPECT_EQ(cfg, before);
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(TransferMenuTest, SendWritesTheModule) {
  Connect();
  ModuleConfig cfg = DefaultConfig();
  cfg.option2 = 99;
  SendMemoryToMaster(link, cfg);
  EXPECT_TRUE(Shown("SEND OFFLINE TO VANT"));
  // Register 1796 is the second option register, so option2 is written here.
  EXPECT_EQ(Module().Get(1796), 99);
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(TransferMenuTest, FailedSendShowsTheLinkError) {
  Connect(SimLine().Timeout(20));
  // Stopping the simulator after the connection is made leaves the first write unanswered until
  // the 20 timeout runs out.
  sim->Stop();
  ModuleConfig cfg = DefaultConfig();
  console.Type("\x9A");
  SendMemoryToMaster(link, cfg);
  EXPECT_TRUE(Shown("Write reply timeout"));
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(TransferMenuTest, ASendThatStopsPartWayShowsWhatTheModuleNowHolds) {
  Connect();
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = 2;
  cfg.layout[0] = 0x0102;
  cfg.layout[1] = 0x0233;
  // Refusing register 1026 lets the options and the layout count through, so the send fails with
  // something already written.
  Module().RefuseWrites(1026, 1026);  // the layout's first block
  // One F10 for the link error window and one for the window that reports what was written.
  console.Type("\x9A\x9A");           // F10 for each window
  SendMemoryToMaster(link, cfg);
  EXPECT_EQ(console.KeysLeft(), 0u) << "two windows";
  EXPECT_TRUE(Shown(LinkLastError(link)));
  EXPECT_TRUE(Shown("Partly sent: options, layout count written"));
  EXPECT_EQ(PopupCount(), 0);
}

}  // namespace
}  // namespace vantsw::config::testing
