#include "vantsw/config/map_optimizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "map_test_util.h"

#include "vantsw/config/map_table.h"

namespace vantsw::config {
namespace {

TEST(MapOptimizer, Cases) {
  const struct {
    const char* name;
    std::vector<MapEntry> before;
    std::vector<MapEntry> after;
  } cases[] = {
      {"empty map", {}, {}},
      {"continuing runs join", {{12, 515, 3}, {10, 513, 2}}, {{10, 513, 5}}},
      {"duplicates copy either's bits", {{10, 513, 2, 0x00FF}, {10, 513, 2, 0xFF00}}, {{10, 513, 2, 0}}},
      {"different rotate stays apart", {{12, 515, 3, 0, 1}, {10, 513, 2, 0, 0}},
       {{10, 513, 2, 0, 0}, {12, 515, 3, 0, 1}}},
      {"overlaps are never joined", {{10, 513, 4}, {12, 515, 4}}, {{10, 513, 4}, {12, 515, 4}}},
      // The first pass (ordered by to) cannot join these two, because an
      // entry with a to in between separates them; the second pass (ordered
      // by from) brings them together.
      {"second pass joins what the first could not",
       {{20, 600, 2}, {100, 601, 1}, {22, 602, 3}},
       {{20, 600, 5}, {100, 601, 1}}},
  };
  for (const auto& c : cases) {
    MapTable map = MakeMap(c.before);
    EXPECT_EQ(OptimizeMapEntries(map), static_cast<int>(c.after.size())) << c.name;
    EXPECT_EQ(Entries(map), c.after) << c.name;
  }
}

TEST(MapOptimizer, MergeDuplicatesOnlyJoinsIdenticalRuns) {
  MapTable map = MakeMap({{1, 2, 3, 0x0F, 0}, {1, 2, 3, 0xF0, 0}, {1, 2, 3, 0x01, 1}, {1, 2, 4, 0, 1}});
  MergeDuplicateEntries(map);
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{1, 2, 3, 0, 0}, {1, 2, 3, 0x01, 1}, {1, 2, 4, 0, 1}}));
  EXPECT_EQ(map[3], MapEntry{});
}

}  // namespace
}  // namespace vantsw::config
