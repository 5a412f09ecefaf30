#pragma once
// The program-wide configuration state: the memory copy (what the oFfline
// menu loads, saves and prints), the working copy (what the screens edit),
// the shared map length, the PLC register usage table and the
// configuration-changed flag that makes Quit ask first.

#include <cstdint>
#include <string>

#include "vantsw/config/map_table.h"
#include "vantsw/config/module_config.h"

namespace vantsw::config {

struct ConfigState {
  ModuleConfig memory = DefaultConfig();
  ModuleConfig working = DefaultConfig();
  int mapLength = 0;
  PlcUsage plcUsage{};
  std::uint16_t configChanged = 0;
  // Last configuration file name (with extension) read or written; offered
  // again by the next read or write.
  std::string fileName;

  // Working copy to the default, copied into the memory copy.
  void ResetToDefault();
  // Everything back to its start-up state (tests).
  void Reset();

  void MemoryToWorking() { working = memory; }
  void WorkingToMemory() { memory = working; }

  // Recounts the working copy's map into mapLength.
  int CountMap();
  // Rebuilds plcUsage from the working copy's map.
  void RebuildPlcUsage();
};

// The one instance the program uses.
ConfigState& TheConfig();

}  // namespace vantsw::config
