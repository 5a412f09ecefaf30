#pragma once
// The module's statistics as they move on a running ring: error counters
// that climb, a status code that comes and goes, per-device counters on
// every device. They advance with each read of the statistics area rather
// than with the clock, so that a test sees the same numbers every run.
//
// A counter written by the master (zeroing) starts again from what was
// written and keeps counting; nothing else in the area moves.

#include <array>
#include <cstdint>

namespace vantsim {

class LiveStatistics {
 public:
  static constexpr int kAreaFirst = 1538;  // device 1's counters
  static constexpr int kAreaLast = 1819;   // 'Need Test'
  static constexpr int kStatusCode = 1810;

  // True for the registers whose value moves.
  static bool Moves(int reg);
  // The moving registers that count (all but the status code).
  static bool Counts(int reg) { return Moves(reg) && reg != kStatusCode; }
  // A read that touches the area advances the ring by one scan.
  static bool InArea(int first, int count) { return first <= kAreaLast && first + count - 1 >= kAreaFirst; }

  void Tick() { ++ticks_; }
  // The value now of a moving register whose stored (base) value is `base`.
  std::uint16_t Value(int reg, std::uint16_t base) const;
  // The master wrote `reg`: its count starts again from the stored value.
  void Restart(int reg) { since_[Index(reg)] = ticks_; }

 private:
  static int Index(int reg) { return reg - kAreaFirst; }
  unsigned ticks_ = 0;
  std::array<unsigned, kAreaLast - kAreaFirst + 1> since_{};
};

}  // namespace vantsim
