#include "vantsw/config/map_table.h"

#include <gtest/gtest.h>

namespace vantsw::config {
namespace {

TEST(MapLength, EndsAtFirstEntryWithAZeroField) {
  MapTable map{};
  EXPECT_EQ(MapLength(map), 0);
  map[0] = {10, 20, 0, 0, 0};
  map[1] = {10, 20, 5, 0, 0};
  EXPECT_EQ(MapLength(map), 0) << "a leading count of 0 ends the map whatever follows";
  map[0] = {10, 20, 1, 0, 0};
  map[2] = {0, 20, 1, 0, 0};
  EXPECT_EQ(MapLength(map), 2);
  map[2] = {10, 0, 1, 0, 0};
  EXPECT_EQ(MapLength(map), 2);
  for (auto& e : map) e = {1, 2, 3, 0, 0};
  EXPECT_EQ(MapLength(map), 500);
}

TEST(PlcUsage, MarksReadsAndWritesAsTheMapDoes) {
  MapTable map{};
  map[0] = {600, 10, 5, 0, 17};   // bus input to PLC 10..14: written
  map[1] = {10, 800, 3, 0, 0};    // PLC 10..12 to bus output: read, overriding
  map[2] = {30, 40, 4, 0, 0};     // PLC to PLC: 30.. read if unused, 40.. written
  map[3] = {40, 100, 2, 0, 0};    // 40 already written: stays written
  PlcUsage usage;
  usage.fill(9);
  BuildPlcUsage(map, usage);
  EXPECT_EQ(map[0].rotate, 1) << "rotate 17 is stored back as 1";
  const struct { int reg; int mark; } cases[] = {
      {9, kPlcUnused}, {10, kPlcRead}, {12, kPlcRead}, {13, kPlcWritten}, {14, kPlcWritten},
      {15, kPlcUnused}, {30, kPlcRead}, {33, kPlcRead}, {34, kPlcUnused}, {40, kPlcWritten},
      {43, kPlcWritten}, {100, kPlcWritten}, {101, kPlcWritten}, {512, kPlcUnused}};
  for (const auto& c : cases) EXPECT_EQ(usage[c.reg - 1], c.mark) << "register " << c.reg;
}

TEST(PlcUsage, SkipsRunsPastTheLastRegisterAndClipsAt512) {
  MapTable map{};
  map[0] = {4540, 10, 10, 0, 20};  // runs past 4548: skipped, rotate untouched
  map[1] = {600, 510, 8, 0, 0};    // runs past PLC register 512: clipped
  PlcUsage usage;
  BuildPlcUsage(map, usage);
  EXPECT_EQ(map[0].rotate, 20);
  EXPECT_EQ(usage[9], kPlcUnused);
  EXPECT_EQ(usage[509], kPlcWritten);
  EXPECT_EQ(usage[511], kPlcWritten);
}

}  // namespace
}  // namespace vantsw::config
