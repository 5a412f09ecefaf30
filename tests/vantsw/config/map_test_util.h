#pragma once
// Building and printing maps in tests.

#include <ostream>
#include <vector>

#include "vantsw/config/map_table.h"
#include "vantsw/config/module_config.h"

namespace vantsw::config {

inline MapTable MakeMap(const std::vector<MapEntry>& entries) {
  MapTable map{};
  for (std::size_t i = 0; i < entries.size(); ++i) map[i] = entries[i];
  return map;
}

inline std::vector<MapEntry> Entries(const MapTable& map) {
  return std::vector<MapEntry>(map.begin(), map.begin() + MapLength(map));
}

// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(const MapEntry& e, std::ostream* os) {
  *os << "{" << e.from << "," << e.to << "," << e.count << "," << e.mask << "," << e.rotate << "}";
}

}  // namespace vantsw::config
