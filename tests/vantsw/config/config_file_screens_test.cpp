/*
 * Tests for the screens that read, write and delete configuration files, driven by keys typed into
 * the ScreenTest fixture's console. Each test types a key script, calls one screen function with
 * the shared state, and then checks state.memory, state.working and state.configChanged. Error
 * cases also check row 22 of the single snapshot taken where kSnap appears in the script, after
 * SnapOnF4. SetUp plants option2 and raises configChanged, so a load or save that did not happen
 * shows as an unchanged memory copy with the flag still at 1.
 */
#include "vantsw/config/config_file_screens.h"

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "screen_fixture.h"
#include "vantsw/config/config_file.h"

namespace vantsw::config {
namespace {

using namespace testing;

// Differs from the default in the layout count, the first layout word and the first map entry, so
// a successful load is told apart from DefaultConfig.
ModuleConfig Sample() {
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = 1;
  cfg.layout[0] = 0x0233;
  cfg.map[0] = {513, 10, 2, 0, 0};
  return cfg;
}

class FileScreensTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    state.memory.option2 = 4242;  // something to lose
    // Stands for unsaved edits: a completed read or write should clear it, and a refused one
    // should leave it at 1.
    state.configChanged = 1;
  }
};

TEST_F(FileScreensTest, ReadLoadsTheChosenFileAndClearsTheFlag) {
  // The file on disk is lower case with its extension, while the operator types only CONFIG1; the
  // checks below rely on that name reaching this file.
  ASSERT_EQ(WriteConfigFile(dir.File("config1.vtm"), Sample()).status, FileStatus::kOk);
  console.Type("CONFIG1\r");
  // The screen returns 1 here and also for the refused version below; only leaving the picker with
  // Esc returns 0.
  EXPECT_EQ(ReadConfigFileScreen(state), 1);
  EXPECT_EQ(state.memory, Sample());
  EXPECT_EQ(state.working, DefaultConfig()) << "the working copy waits for the shell's copy";
  EXPECT_EQ(state.configChanged, 0);
}

TEST_F(FileScreensTest, RefusedVersionKeepsTheMemoryCopyAndTheFlag) {
  ASSERT_EQ(WriteConfigFile(dir.File("OLD.VTM"), Sample()).status, FileStatus::kOk);
  // The file is read back and only its first byte is changed, so the record stays whole and the
  // refusal rests on the version alone.
  std::string bytes = ReadAll(dir.File("OLD.VTM"));
  bytes[0] = static_cast<char>(0xE8);  // version 1000
  WriteAll(dir.File("OLD.VTM"), bytes);
  const ModuleConfig before = state.memory;
  SnapOnF4();
  // The snapshot is taken after the name is entered, so row 22 holds the message from the failed
  // read.
  console.Type(std::string("OLD\r") + kSnap + kF10);
  EXPECT_EQ(ReadConfigFileScreen(state), 1);
  EXPECT_EQ(state.memory, before);
  EXPECT_EQ(state.configChanged, 1) << "the unsaved edits are still in memory";
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snaps[0][22].find("Setup file not compatible. Obtain recent software."), std::string::npos);
}

TEST_F(FileScreensTest, MissingFileKeepsTheOperatorInThePicker) {
  const ModuleConfig before = state.memory;
  // After the missing-file message, F10 and then Esc are still needed, which shows the picker
  // stays open.
  console.Type(std::string("NONE\r") + kF10 + kEsc);
  EXPECT_EQ(ReadConfigFileScreen(state), 0);
  EXPECT_EQ(state.memory, before);
  EXPECT_EQ(state.configChanged, 1);
}

TEST_F(FileScreensTest, WriteAsksBeforeReplacing) {
  state.memory = Sample();
  // A new name is written at once, with no question asked.
  console.Type("NEW\r");
  WriteConfigFileScreen(state);
  ModuleConfig back;
  ASSERT_EQ(ReadConfigFile(dir.File("NEW.VTM"), back).status, FileStatus::kOk);
  EXPECT_EQ(back, Sample());
  EXPECT_EQ(state.configChanged, 0);

  // No: back to the picker, file untouched; then Esc.
  state.memory.option2 = 1;
  state.configChanged = 1;
  // "n" answers the replace question for the existing NEW.VTM.
  console.Type(std::string("NEW\r") + "n" + kEsc);
  WriteConfigFileScreen(state);
  ASSERT_EQ(ReadConfigFile(dir.File("NEW.VTM"), back).status, FileStatus::kOk);
  EXPECT_EQ(back, Sample());
  EXPECT_EQ(state.configChanged, 1);

  // Yes: replaced.
  console.Type(std::string("NEW\r") + "y");
  WriteConfigFileScreen(state);
  ASSERT_EQ(ReadConfigFile(dir.File("NEW.VTM"), back).status, FileStatus::kOk);
  // option2 was set to 1 before the second visit, so this proves the current memory copy replaced
  // the file.
  EXPECT_EQ(back.option2, 1);
}

TEST_F(FileScreensTest, FailedWriteKeepsTheFlag) {
  // The file size limit makes the write fail part-way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The signal is ignored so that exceeding the limit makes the write call fail instead of ending
  // the test process.
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SnapOnF4();
  console.Type(std::string("FULL\r") + kSnap + kF10);
  WriteConfigFileScreen(state);
  // The limit and handler are restored before any ASSERT, because a failed ASSERT returns early
  // and would leave the 100-byte limit on for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snaps[0][22].find("Can't write to disk file."), std::string::npos) << snaps[0][22];
  EXPECT_EQ(state.configChanged, 1) << "nothing was saved, so Quit must still ask";
}

TEST_F(FileScreensTest, DeleteSeveralFilesInOneVisit) {
  WriteAll(dir.File("A.VTM"), "x");
  WriteAll(dir.File("b.vtm"), "x");
  WriteAll(dir.File("KEEP.VTM"), "x");
  SnapOnF4();
  // GONE is missing and raises a message; A and B are then deleted in the same visit before Esc,
  // and b.vtm is reached through the typed B.
  console.Type(std::string("GONE\r") + kSnap + kF10 + "A\r" + "B\r" + kEsc);
  DeleteFileScreen(".VTM", "DELETE CONFIGURATION FILE");
  EXPECT_FALSE(std::filesystem::exists(dir.File("A.VTM")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.vtm")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("KEEP.VTM")));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snaps[0][22].find("Can't find file \"GONE.VTM\""), std::string::npos) << snaps[0][22];
}

}  // namespace
}  // namespace vantsw::config
