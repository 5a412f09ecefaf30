#include "vantsw/config/optimize_map_screen.h"

#include "vantsw/config/map_optimizer.h"
#include "vantsw/ui/menu.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {

void OptimizeMapScreen(ConfigState& state) {
  Popup* popup = PopupOpen(10, 20, 13, 58, "OPTIMIZE MAP");
  WinPrintf("Original map had %d entries", 11, 22, 0, ' ', 0, state.CountMap());
  MapTable scratch = state.working.map;
  WinPrintf("Optimized map has %d entries", 12, 22, 0, ' ', 0, OptimizeMapEntries(scratch));
  if (Confirm("Accept optimized map?") && scratch != state.working.map) {
    state.working.map = scratch;
    // The map in memory now differs from any file: Quit must ask first.
    state.configChanged = 1;
  }
  state.CountMap();
  PopupClose(&popup);
}

}  // namespace vantsw::config
