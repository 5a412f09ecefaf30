// The statistics area of the simulated module moves as the master reads it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "vantsim/register_image.h"

namespace vantsim {
namespace {

// ReadHolding is the access that moves the live statistics. The tests then check the results with
// Get and with further reads.
std::vector<std::uint16_t> ReadStats(RegisterImage& image, int first, int count) {
  std::vector<std::uint16_t> values;
  EXPECT_EQ(image.ReadHolding(first, count, &values), kRegOk);
  return values;
}

TEST(LiveStatistics, CountersClimbOnEveryPageAndTheStatusCodeComesAndGoes) {
  RegisterImage image;
  // The page 1798..1819 is read whole, so register r sits at index r - 1798.
  const auto before = ReadStats(image, 1798, 22);
  const auto devices_before = ReadStats(image, 1778, 17);  // devices 241..256 and 1794
  std::set<std::uint16_t> codes;
  // Collects the status code at 1810 over 200 reads, to see that it takes several values, 0 among
  // them.
  for (int i = 0; i < 200; ++i) codes.insert(ReadStats(image, 1798, 22)[1810 - 1798]);
  const auto after = ReadStats(image, 1798, 22);
  const auto devices_after = ReadStats(image, 1778, 17);
  for (int reg : {1800, 1811, 1813, 1814, 1815, 1816, 1817, 1819}) {
    SCOPED_TRACE(reg);
    EXPECT_GT(after[reg - 1798], before[reg - 1798]);
  }
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(1778 + i);
    // In each device word the low byte counts CRC errors and the high byte counts module errors,
    // and both must climb.
    EXPECT_GT(devices_after[i] & 0xFF, devices_before[i] & 0xFF) << "CRC errors";
    EXPECT_GT(devices_after[i] >> 8, devices_before[i] >> 8) << "module errors";
  }
  EXPECT_TRUE(codes.count(0));
  EXPECT_GE(codes.size(), 3u) << "at least two different non-zero status codes";
}

TEST(LiveStatistics, ZeroedCountersCountOnFromZeroAndPresetsStayPut) {
  RegisterImage image;
  for (int i = 0; i < 50; ++i) ReadStats(image, 1798, 22);
  ASSERT_EQ(image.WriteHolding(1811, std::vector<std::uint16_t>(9, 0)), kRegOk);
  EXPECT_EQ(image.Get(1811), 0);
  EXPECT_EQ(image.Get(1813), 0);
  EXPECT_GT(image.Get(1800), 0) << "not zeroed, still counting";
  for (int i = 0; i < 20; ++i) ReadStats(image, 1798, 22);
  // Twenty reads after zeroing leave 1811 at 4, so that counter advances once every five reads.
  EXPECT_EQ(image.Get(1811), 20 / 5);

  // Values set explicitly with Set stay put while later reads move the other counters.
  image.Set(1811, 7);
  image.Set(1810, 3);
  for (int i = 0; i < 20; ++i) ReadStats(image, 1798, 22);
  EXPECT_EQ(image.Get(1811), 7);
  EXPECT_EQ(image.Get(1810), 3);
}

}  // namespace
}  // namespace vantsim
