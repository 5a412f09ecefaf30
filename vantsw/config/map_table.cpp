#include "vantsw/config/map_table.h"

#include <algorithm>

namespace vantsw::config {

int MapLength(const MapTable& map) {
  int n = 0;
  while (n < kMapMax && map[n].from != 0 && map[n].to != 0 && map[n].count != 0) ++n;
  return n;
}

namespace {

// Marks registers first..first+count-1, clipped to the 512 controller
// registers the table covers (an entry may run on past register 512).
void Mark(PlcUsage& usage, long first, long count, std::uint8_t value, bool onlyUnused) {
  const long last = std::min<long>(first + count - 1, kPlcRegisters);
  for (long r = first; r <= last; ++r) {
    std::uint8_t& cell = usage[r - 1];
    if (!onlyUnused || cell == kPlcUnused) cell = value;
  }
}

bool InPlc(long r) { return r >= 1 && r <= 512; }

}  // namespace

void BuildPlcUsage(MapTable& map, PlcUsage& usage) {
  usage.fill(kPlcUnused);
  const int length = MapLength(map);
  for (int i = 0; i < length; ++i) {
    MapEntry& e = map[i];
    const long from = e.from, to = e.to, count = e.count;
    if (count > 4548 || to + count - 1 > 4548 || from + count - 1 > 4548) continue;
    if (e.rotate > 15) e.rotate &= 15;
    if (!(from >= 513 && from <= 768)) {
      if (to >= 769 && to <= 1024 && InPlc(from)) {
        // Straight from the controller to the bus outputs: a read wins over
        // an earlier write mark.
        Mark(usage, from, count, kPlcRead, false);
        continue;
      }
      if (InPlc(from)) Mark(usage, from, count, kPlcRead, true);
    }
    if (InPlc(to)) Mark(usage, to, count, kPlcWritten, false);
  }
}

}  // namespace vantsw::config
