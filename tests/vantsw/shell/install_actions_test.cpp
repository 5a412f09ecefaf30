// The menu table of the whole program on the in-memory console: the link
// and identity checks before a transfer, the copies between the memory copy
// and the working copy, and the one configuration-changed flag.
#include <string>

#include "shell_fixture.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/offline_menu.h"
#include "vantsw/shell/install_actions.h"
#include "vantsw/ui/error_window.h"

namespace {

using vantsw::config::TheConfig;

class InstalledShellTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetupReset();
    TheConfig().Reset();
    InstallVantswActions();
    // No setup file and no port: a link that the link layer refuses (its
    // requests fail with its own text) and an identification read that
    // does not answer.
    dead.magic = 0;
    ShellState& shell = Shell();
    shell.resetConfiguration = [] {
      vantsw::config::ResetConfiguration();
      TheConfig().memory.option2 = 77;  // what the operator has in memory
      TheConfig().working.option2 = 55;  // left over from an earlier screen
    };
    ::Setup().link.read_registers = [](LinkHandle*, int, int, uint16_t*) { return 0; };
    ::Setup().link.last_error = [](const LinkHandle*) { return "No reply from module"; };
    ::Setup().link.close = [](LinkHandle*) { return 1; };
    AddProbe();
  }
  void TearDown() override {
    SetupReset();
    TheConfig().Reset();
    ErrorSources() = ErrorWindowSources{};
    ShellTest::TearDown();
  }
  // F9 records what the lower rows show at that moment.
  void AddProbe() {
    Shell().readSetupAndConnect = [this] {
      SetCurrentLink(&dead);
      AddHotKey(kKeyF9, [this](int, int) { seen += Shadow(10, 1, 80) + Shadow(23, 1, 80) + "\n"; });
    };
  }
  LinkHandle dead;
  std::string seen;
};

TEST_F(InstalledShellTest, FailedIdentificationLeftWithEscRunsNoFetch) {
  console.Type("ff");
  console.Press({kInputF1 + 8, 0x1B, 'q'});
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(seen.find("No reply from module"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("FETCH OFFLINE FROM VANT"), std::string::npos) << seen;
  EXPECT_EQ(TheConfig().memory.option2, 77);
}

TEST_F(InstalledShellTest, FailedIdentificationLeftWithF10FetchesAndAFailedFetchKeepsTheMemoryCopy) {
  console.Type("ff");
  // Identification fails (F10: go on); the fetch's first request fails on
  // the dead link: its text, F10; then Quit.
  console.Press({kInputF10, kInputF1 + 8, kInputF10, 'q'});
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(seen.find("FETCH OFFLINE FROM VANT"), std::string::npos) << seen;
  EXPECT_NE(seen.find(kNoLinkError), std::string::npos) << seen;
  EXPECT_EQ(TheConfig().memory.option2, 77) << "a failed fetch must not replace the memory copy";
}

TEST_F(InstalledShellTest, OptionEditsInMemoryMakeQuitAskUntilWritten) {
  // Edit configuration in memory: Space toggles "Disable outputs", Esc
  // leaves, and the working copy goes back into the memory copy.
  console.Type("fe \x1B" "q");
  console.Press({kInputF1 + 8, 'n'});
  console.Type("\r\x1B" "q" "y");  // the bar starts again on its first menu
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(seen.find("Edited or Fetched but not Written. Quit anyway?"), std::string::npos) << seen;
  EXPECT_EQ(TheConfig().memory.option1 & 1, 1);
  EXPECT_EQ(TheConfig().memory.option2, 77);
  EXPECT_EQ(TheConfig().configChanged, 1);
}

TEST_F(InstalledShellTest, DownloadNeedsALinkOnAComPort) {
  ::Setup().record.connection_type = kConnModbusTcp;
  static int closes;
  closes = 0;
  ::Setup().link.close = [](LinkHandle*) { return ++closes; };
  console.Type("ud");
  console.Press({kInputF1 + 8, kInputF10, 'q'});
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(seen.find("Connection must be COM: port"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("DOWNLOAD NEW FIRMWARE TO VANT"), std::string::npos) << seen;
  EXPECT_EQ(closes, 1) << "only the shut-down closed the link";
}

TEST_F(InstalledShellTest, ViewRegistersTakesAnyModuleAndStatisticsWantsTheVant) {
  // View registers: the identification read fails, which is no reason to
  // stop with an empty model name; the viewer runs and Esc ends it.
  console.Type("uv\x1b");
  // view Statistics: the same failure is reported (F9 probes it) and Esc
  // gives up before the view opens.
  console.Type("us");
  console.Press({kInputF1 + 8, 27, 'q'});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(seen.find(kNotAvailableText), std::string::npos) << seen;
  EXPECT_NE(seen.find("No reply from module"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Statistics"), std::string::npos) << seen;
}

}  // namespace
