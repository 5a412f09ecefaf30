#pragma once
// Configurations as text: a readable, diffable form of a ModuleConfig that
// engineers keep in version control, and its parser. The text carries every
// bit of the record, so a file turned into text and back is the same file
// byte for byte; descriptions and area names are comments, written for the
// reader and ignored when the text is read back.
//
//   vant-configuration 1
//   disable-outputs        NO          options by name, any order, each once
//   ...
//   device 0x02 1 NONE     # Digital remote bus input 16 points
//   map 10 800 4 all 0     # PLC OUT -> IBS OUT
//   end
//
// docs/configuration.md describes every line.

#include <string>
#include <string_view>

#include "vantsw/config/module_config.h"

namespace vantsw::config {

std::string ConfigToText(const ModuleConfig& cfg);

// Parses the whole text into *cfg. On a fault returns false, leaves *cfg
// untouched and sets *error to "line N: expected ...".
bool ConfigFromText(std::string_view text, ModuleConfig* cfg, std::string* error);

}  // namespace vantsw::config
