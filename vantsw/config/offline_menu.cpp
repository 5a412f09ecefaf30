/*
 * Menu actions on the shared configuration state: editing and optimizing copy the memory copy into
 * the working copy, run their screen and copy the result back, while printing copies in only.
 */
#include "vantsw/config/offline_menu.h"

#include "vantsw/config/config_file_screens.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/config_screen.h"
#include "vantsw/config/optimize_map_screen.h"
#include "vantsw/config/print_config_screen.h"

namespace vantsw::config {

void ResetConfiguration() {
  TheConfig().ResetToDefault();
  // A fresh default record has nothing unwritten, so Quit asks nothing.
  TheConfig().configChanged = 0;
}

int ReadFromDiskToMemory() { return ReadConfigFileScreen(TheConfig()); }

void WriteFromMemoryToDisk() { WriteConfigFileScreen(TheConfig()); }

void EditConfigurationInMemory() {
  ConfigState& state = TheConfig();
  state.MemoryToWorking();
  RunConfigScreen(state, false);
  state.WorkingToMemory();
}

void PrintConfigurationInMemory() {
  ConfigState& state = TheConfig();
  state.MemoryToWorking();
  // No copy back, so printing leaves the memory copy as it was.
  PrintConfigScreen(state);
}

void DeleteConfigurationFile() { DeleteFileScreen(".VTM", "DELETE CONFIGURATION FILE"); }

void OptimizeMapInMemory() {
  ConfigState& state = TheConfig();
  state.MemoryToWorking();
  OptimizeMapScreen(state);
  state.WorkingToMemory();
}

int ConfigurationChanged() { return TheConfig().configChanged; }

}  // namespace vantsw::config
