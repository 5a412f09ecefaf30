/*
 * Holds the program's one shared configuration state: resets, recounting the working copy's map,
 * rebuilding its PLC usage, and a function-local static instance built on first call.
 */
#include "vantsw/config/config_state.h"

namespace vantsw::config {

void ConfigState::ResetToDefault() {
  working = DefaultConfig();
  memory = working;
  mapLength = 0;
}

void ConfigState::Reset() { *this = ConfigState{}; }

int ConfigState::CountMap() {
  mapLength = MapLength(working.map);
  return mapLength;
}

void ConfigState::RebuildPlcUsage() { BuildPlcUsage(working.map, plcUsage); }

ConfigState& TheConfig() {
  static ConfigState state;
  return state;
}

}  // namespace vantsw::config
