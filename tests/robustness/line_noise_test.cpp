// Register transfers through a noisy line in CRC mode: every damaged
// exchange either recovers or fails with its text; none returns a value the
// module does not hold. (The full 10,000-transfer count and the checksum
// mode's figures are in robustness_soak, see scripts/soak.)
#include <gtest/gtest.h>

#include <ostream>

#include "tests/robustness/kit/link_runs.h"

namespace robustness {
namespace {

struct NoiseCase {
  const char* name;
  double rate;
  int transfers;
  bool paced;
};
void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class LineNoiseTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(LineNoiseTest, CrcAcceptsNoWrongValueAndNamesEveryFailure) {
  const NoiseCase& c = GetParam();
  NoiseRunOptions options;
  options.transfers = c.transfers;
  options.rate = c.rate;
  options.paced = c.paced;
  options.crc = true;
  options.seed = 11;
  const NoiseRunResult r = RunNoiseTransfers(options);
  ASSERT_EQ(r.setup_error, "");
  EXPECT_EQ(r.transfers, c.transfers);
  EXPECT_EQ(r.wrong_accepted, 0) << r.wrong_examples.front();
  EXPECT_EQ(r.textless_failures, 0);
  EXPECT_EQ(r.partial_counts, 0);
  for (const auto& [text, n] : r.failure_texts) EXPECT_NE(text, "Handle not valid") << n;
  // The line really was noisy, and the link still got most transfers through.
  EXPECT_GT(r.noise.Damaged(), 0u);
  EXPECT_GT(r.succeeded, c.transfers / 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, LineNoiseTest,
                         ::testing::Values(NoiseCase{"rate1e3", 1e-3, 1000, false},
                                           NoiseCase{"rate1e2", 1e-2, 300, false},
                                           NoiseCase{"paced1e2", 1e-2, 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robustness
