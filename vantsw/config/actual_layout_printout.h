#pragma once
// The printout of the ring layout the module found: one line per device,
// paged for 60-line pages.

#include <string>

#include "vantsw/config/config_printout.h"
#include "vantsw/config/module_config.h"

namespace vantsw::config {

// count is held to 0..256.
std::string ActualLayoutPrintout(const LayoutTable& layout, int count, const DateSource& date);

}  // namespace vantsw::config
