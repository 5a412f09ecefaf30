#pragma once
// The layout editor: the intended ring layout of the working copy, one
// device per line (ID code, width, disable). Inserting, removing or resizing
// a device moves the bus words of every later device, so the editor adjusts
// a scratch copy of the map as it goes and asks at the end whether to keep
// it. Started with F3 from the configuration screen.

#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/module_link.h"

namespace vantsw::config {

// Offline `link` is ignored and may be null. Online the configuration is
// fetched first, single entries are written on each move and the whole
// configuration after F7, F8, F2 and at Esc.
void RunLayoutEditor(ConfigState& state, bool online, ModuleLink* link = nullptr);

}  // namespace vantsw::config
