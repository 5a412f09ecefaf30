#pragma once
// Record-wide operations on the I/O map: its length and the table of which
// controller registers the map writes or reads (used to name registers).

#include <array>
#include <cstdint>

#include "vantsw/config/module_config.h"

namespace vantsw::config {

// Number of leading entries whose from, to and count are all non-zero.
int MapLength(const MapTable& map);

enum : std::uint8_t { kPlcUnused = 0, kPlcWritten = 1, kPlcRead = 2 };
inline constexpr int kPlcRegisters = 512;
using PlcUsage = std::array<std::uint8_t, kPlcRegisters>;  // [0] is register 1

// Rebuilds the usage table from the map. Rotations above 15 in the entries
// it visits are cut to their low four bits and stored back.
void BuildPlcUsage(MapTable& map, PlcUsage& usage);

// Registers 2049.. of map entry n (1-based), five registers per entry.
inline constexpr unsigned MapEntryRegister(int n) { return 2049u + 5u * (n - 1); }

}  // namespace vantsw::config
