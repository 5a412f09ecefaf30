// kill -9 at random moments while a file is being saved: afterwards the
// file is the old version or the new one, whole. (The full 1000 kills a kind
// are in robustness_soak, see scripts/soak.)
#include <gtest/gtest.h>

#include "tests/robustness/kit/kill_runs.h"

namespace robustness {
namespace {

class HardKillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HardKillTest, TheFileIsAlwaysOneWholeVersion) {
  const KillRunResult r = RunKills(ROBUSTNESS_SAVE_LOOP, GetParam(), 60, 5);
  ASSERT_EQ(r.setup_error, "");
  EXPECT_EQ(r.kills, 60);
  EXPECT_EQ(r.old_or_new, 60);
  EXPECT_EQ(r.missing, 0);
  EXPECT_EQ(r.empty, 0);
  EXPECT_EQ(r.mixed, 0);
}

#if VANT_WITH_QT
INSTANTIATE_TEST_SUITE_P(Files, HardKillTest, ::testing::Values("config", "setup", "veldt"));
#else
INSTANTIATE_TEST_SUITE_P(Files, HardKillTest, ::testing::Values("config", "setup"));
#endif

}  // namespace
}  // namespace robustness
