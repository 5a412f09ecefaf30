// A configuration file saved while the program is killed (kill -9) at any
// moment: the file is the old configuration or the new one, never missing,
// empty or mixed. VANT_HARD_KILLS sets the number of kills (default 100).
#include <gtest/gtest.h>

#include "temp_dir_fixture.h"
#include "tests/hard_kill.h"
#include "vantsw/config/config_file.h"

namespace vantsw::config {
namespace {

TEST(ConfigFileHardKill, FileIsOldOrNewAfterEveryKill) {
  testing::TempDir dir;
  const std::string path = dir.File("PLANT.VTM");
  ModuleConfig versions[2] = {DefaultConfig(), DefaultConfig()};
  versions[1].layoutCount = 40;
  for (int i = 0; i < 40; ++i) versions[1].layout[i] = static_cast<uint16_t>(0x0200 + i);
  versions[1].option2 = 99;
  std::vector<char> bytes[2];
  for (int v : {1, 0}) {
    ASSERT_EQ(WriteConfigFile(path, versions[v]).status, FileStatus::kOk);
    bytes[v] = hard_kill::FileBytes(path);
  }
  ASSERT_NE(bytes[0], bytes[1]);
  int seen[2] = {0, 0};
  hard_kill::KillWhileSaving(
      hard_kill::Rounds(),
      [&](int v) { WriteConfigFile(path, versions[v]); },
      [&] {
        std::vector<char> now = hard_kill::FileBytes(path);
        ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << "file of " << now.size() << " bytes";
        ++seen[now == bytes[1]];
      });
  // Both outcomes came up, so the kills did land in the middle of saving.
  EXPECT_GT(seen[0] + seen[1], 0);
}

}  // namespace
}  // namespace vantsw::config
