/*
 * Shrinks an I/O map by sorting it twice under different key orders and, after each sort, joining
 * neighbours that continue each other or repeat the same run; the sorting is what brings such
 * entries side by side.
 */
#include "vantsw/config/map_optimizer.h"

#include <algorithm>
#include <tuple>

#include "vantsw/config/map_adjust.h"
#include "vantsw/config/map_table.h"

namespace vantsw::config {

void MergeDuplicateEntries(MapTable& map) {
  int length = MapLength(map);
  int j = 0;
  while (j + 1 < length) {
    MapEntry& a = map[j];
    const MapEntry& b = map[j + 1];
    // Mask is not compared, so entries differing only in mask become one.
    if (a.count == b.count && a.rotate == b.rotate && a.from == b.from && a.to == b.to) {
      a.mask = static_cast<std::uint16_t>(a.mask & b.mask);
      RemoveMapEntry(map, j + 1);
      --length;
    } else {
      ++j;
    }
  }
  MarkMapEnd(map, length);
}

namespace {

template <typename Key>
int OnePass(MapTable& map, int length, Key key) {
  // Stable, so that entries equal in the sort keys keep their order and the
  // result is the same on every run.
  std::stable_sort(map.begin(), map.begin() + length,
                   [&](const MapEntry& a, const MapEntry& b) { return key(a) < key(b); });
  // Merging shortens the table, so the length is counted again afterwards.
  MergeAdjacentEntries(map);
  MergeDuplicateEntries(map);
  return MapLength(map);
}

}  // namespace

int OptimizeMapEntries(MapTable& map) {
  int length = MapLength(map);
  length = OnePass(map, length, [](const MapEntry& e) { return std::tie(e.to, e.from, e.rotate); });
  // Ordering by from first can bring together entries the to-ordered pass left apart.
  length = OnePass(map, length, [](const MapEntry& e) { return std::tie(e.from, e.to, e.rotate); });
  return length;
}

}  // namespace vantsw::config
