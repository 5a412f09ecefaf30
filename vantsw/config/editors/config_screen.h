#pragma once
// The configuration screen: the module's option words of the working copy,
// with F3 to the layout editor and F5 to the map editor. Every option change
// sets the configuration-changed flag, which makes Quit ask first.

#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/module_link.h"

namespace vantsw::config {

// Offline `link` is ignored and may be null. Online the screen fetches the
// configuration first, writes option changes at the next idle moment and
// otherwise keeps reading the option words and the scan time back.
void RunConfigScreen(ConfigState& state, bool online, ModuleLink* link = nullptr);

}  // namespace vantsw::config
