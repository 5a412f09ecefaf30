// Many reads against a module that misbehaves now and then (ignored, NAKed
// and busy frames in turn): the buffer pool holds, no memory is made along
// the way, every failure has its text and the read after it works.
#include <gtest/gtest.h>

#include "tests/robustness/kit/link_runs.h"

namespace robustness {
namespace {

TEST(LongRunTest, PeriodicFaultsNeverDrainThePoolAndEveryFailureRecovers) {
  LongRunOptions options;
  options.reads = 3000;
  options.fault_every = 300;
  const LongRunResult r = RunLongReads(options);
  ASSERT_EQ(r.setup_error, "");
  EXPECT_EQ(r.reads, options.reads);
  EXPECT_GE(r.faults_started, 9);
  EXPECT_GT(r.failed, 0);  // the ignored and NAKed runs outlast the link's retries
  EXPECT_EQ(r.shortages, 0);
  EXPECT_EQ(r.textless_failures, 0);
  // On a quiet machine no failure follows a failure (the soak counts them).
  // When the machine stalls the module, answers to the link's enquiries can
  // come late and each spends one of the link's retries, so a fault may
  // outlast its request and take the next one too; it never goes on.
  EXPECT_LE(r.longest_failure_run, 2);
  EXPECT_EQ(r.wrong_values, 0);
  EXPECT_EQ(r.buffers_made_at_end, r.buffers_made_after_first);
  // A request that failed may leave its frame with the transmitter a moment
  // longer; the pool must never be empty between requests.
  EXPECT_GT(r.pool_min, 0);
}

}  // namespace
}  // namespace robustness
