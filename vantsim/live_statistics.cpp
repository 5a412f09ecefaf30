#include "vantsim/live_statistics.h"

namespace vantsim {

namespace {

// Scans per count of each global counter (0: stays as stored). 1812 and
// 1818 are maxima the module keeps, not counts.
struct Rate {
  int reg;
  unsigned period;
};
constexpr Rate kGlobal[] = {
    {1800, 16}, {1811, 5}, {1813, 9}, {1814, 7}, {1815, 50}, {1816, 11}, {1817, 3}, {1819, 40},
};

unsigned GlobalPeriod(int reg) {
  for (const Rate& r : kGlobal)
    if (r.reg == reg) return r.period;
  return 0;
}

// Status codes one after another, with quiet stretches of 0 between them,
// so that the sticky status has something to latch and to keep.
constexpr std::uint16_t kStatusCycle[] = {0, 0, 0, 0, 16, 16, 0, 0, 0, 0, 256, 0, 0, 0, 0, 0, 1024, 0, 0, 0};

}  // namespace

bool LiveStatistics::Moves(int reg) {
  // Devices 1..256, then the module's own counters at 1794.
  if (reg >= kAreaFirst && reg <= kAreaFirst + 256) return true;
  return reg == kStatusCode || GlobalPeriod(reg) != 0;
}

std::uint16_t LiveStatistics::Value(int reg, std::uint16_t base) const {
  if (reg == kStatusCode) return kStatusCycle[ticks_ / 8 % (sizeof kStatusCycle / sizeof kStatusCycle[0])];
  const unsigned scans = ticks_ - since_[Index(reg)];
  if (reg <= kAreaFirst + 256) {
    // Each device at its own pace; both halves are 8-bit counters.
    const int device = reg - kAreaFirst + 1;
    const unsigned crc = (base & 0xFFu) + scans / (4 + device % 7);
    const unsigned module = (base >> 8) + scans / (20 + device % 11);
    return static_cast<std::uint16_t>((module & 0xFF) << 8 | (crc & 0xFF));
  }
  return static_cast<std::uint16_t>(base + scans / GlobalPeriod(reg));
}

}  // namespace vantsim
