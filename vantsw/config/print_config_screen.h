#pragma once
// The two printouts behind the menus: "Print configuration in memory"
// (title "PRINT OFFLINE") and "Print actual Interbus-S system layout"
// (title "PRINT ACTUAL SYSTEM LAYOUT"). Both ask for an output file or
// device name, "SYS$PRINT" by default.

#include "vantsw/config/config_printout.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/module_link.h"

namespace vantsw::config {

// Prints the working copy. `date` gives each page heading's date text;
// by default the local time when the heading is written.
void PrintConfigScreen(ConfigState& state, const DateSource& date = {});

// Reads the actual layout from the module first; a failed read shows the
// link's error text and asks for no name.
void PrintActualLayoutScreen(ModuleLink* link, const DateSource& date = {});

}  // namespace vantsw::config
