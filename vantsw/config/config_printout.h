#pragma once
// The configuration printout: option words, intended layout with each
// device's bus registers, and the I/O map, paged for 60-line pages.

#include <ctime>
#include <functional>
#include <string>

#include "vantsw/config/module_config.h"

namespace vantsw::config {

// The text of a page heading's date: "%d/%b/%y %H:%M" of the local time.
std::string PrintoutDate(std::time_t when);

// Asked once for every page heading; tests pass a fixed text.
using DateSource = std::function<std::string()>;

// The whole printout text. Rebuilds the map's PLC register usage (and so
// cuts rotations above 15 in `cfg`'s map, as every map scan does).
std::string ConfigPrintout(ModuleConfig& cfg, const DateSource& date);

}  // namespace vantsw::config
