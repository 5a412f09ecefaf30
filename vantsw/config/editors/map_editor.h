#pragma once
// The map editor: the I/O map of the working copy, one entry per line
// (from, to, word count, the sixteen bits to copy, left rotation). On the
// way out, entries that cannot work are found and either removed or left
// for the module to stop at. Started with F5 from the configuration screen.

#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/module_link.h"

namespace vantsw::config {

// Offline `link` is ignored and may be null. Online the configuration is
// fetched first, each changed entry is written at once, the scan time is
// shown, and the whole configuration is sent on the way out.
void RunMapEditor(ConfigState& state, bool online, ModuleLink* link = nullptr);

}  // namespace vantsw::config
