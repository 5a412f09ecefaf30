#pragma once
// "view Statistics": the module's status words, global counters and the
// error counters of up to 256 ring devices, read again and again while no
// key is pressed, in 17 pages.

#include <cstdint>

namespace vantsw::config {

// Runs on the current link until Esc.
void RunStatisticsView();

// The text of a sticky status value: one bit names one condition; 0 is
// "None", and anything else (several bits too) "Unknown".
const char* StickyStatusText(std::uint16_t status);

// Registers of the statistics area.
inline constexpr int kStatsFirst = 1798;        // page 1: 1798..1819 in one read
inline constexpr int kStatsCount = 22;
inline constexpr int kStatusCode = 1810;        // latched into the sticky status
inline constexpr int kZeroFirst = 1811;         // page 1 zeroes 1811..1819
inline constexpr int kZeroCount = 9;
inline constexpr int kModuleCounters = 1794;    // the module's own error counters
inline constexpr int kDeviceCounters = 1537;    // device k (1..256) at 1537 + k
inline constexpr int kStatsPages = 17;

}  // namespace vantsw::config
