#pragma once
// The oFfline screens driven by scripted keys on the in-memory console,
// inside a temporary working folder (the file picker lists the working
// folder, and the printout writes there).

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "temp_dir_fixture.h"
#include "vantsw/config/config_state.h"
#include "vantsw/ui/files/file_picker.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config::testing {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ScreenReset();
    ASSERT_TRUE(ScreenInit(&console));
    PickerSettings().drives.clear();
    state.Reset();
  }
  void TearDown() override {
    EXPECT_EQ(console.KeysLeft(), 0u) << "the screen left before all keys were used";
    ScreenExit();
    ScreenReset();
    PickerSettings() = FilePickerSettings{};
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
  }

  // F4 records the screen rows at that moment of the key script.
  void SnapOnF4() {
    AddHotKey(kKeyF4, [this](int, int) {
      std::vector<std::string> rows;
      for (int r = 1; r <= 25; ++r) rows.push_back(console.RowText(r));
      snaps.push_back(rows);
    });
  }
  std::string At(std::size_t snap, int row, int col, int n) const {
    return snaps.at(snap).at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>(col - 1),
                                                                       static_cast<std::size_t>(n));
  }

  TempDir dir;
  MemoryConsole console;
  ConfigState state;
  std::vector<std::vector<std::string>> snaps;

 private:
  std::string oldCwd_;
};

inline constexpr char kEsc[] = "\x1b";
inline constexpr char kF10[] = "\x9a";
inline constexpr char kSnap[] = "\x94";

}  // namespace vantsw::config::testing
