#include "vantsw/shell/verify_command.h"

#include <algorithm>
#include <cstdio>

#include "vantsw/config/config_file.h"
#include "vantsw/config/config_text.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/transfer.h"
#include "vantsw/shell/script_link.h"
#include "vantsw/shell/text_diff.h"

namespace {

using vantsw::config::ModuleConfig;

// The part of a record that a send writes and a fetch reads back: layout
// words past the count and map entries past the ending entry stay in the
// file only, so they are left out of the comparison (a send followed by a
// verify is then equal for every file).
ModuleConfig HeldByModule(ModuleConfig cfg) {
  const int count = vantsw::config::LayoutCount(cfg);
  cfg.layoutCount = static_cast<std::uint16_t>(count);
  std::fill(cfg.layout.begin() + count, cfg.layout.end(), 0);
  const int ending = vantsw::config::MapLength(cfg.map);  // the entry that ends the map
  if (ending + 1 < static_cast<int>(cfg.map.size()))
    std::fill(cfg.map.begin() + ending + 1, cfg.map.end(), vantsw::config::MapEntry{});
  return cfg;
}

}  // namespace

int ScriptVerify(const std::string& setup_file, const std::string& file) {
  ModuleConfig wanted;
  const auto read = vantsw::config::ReadConfigFile(file, wanted);
  if (read.status != vantsw::config::FileStatus::kOk) return Fail(file + ": " + read.message);
  ScriptLink link;
  std::string why;
  if (!link.Open(setup_file, &why) || !link.Identify(ModuleCheck::kVantOrUnmarked, &why)) return Fail(why);
  Say("fetching the configuration");
  ModuleConfig held = vantsw::config::DefaultConfig();
  if (!vantsw::config::FetchConfig(link.get(), held)) return Fail(LinkLastError(link.get()));

  const std::string diff = UnifiedDiff(vantsw::config::ConfigToText(HeldByModule(wanted)),
                                       vantsw::config::ConfigToText(HeldByModule(held)), file, "module");
  if (diff.empty()) {
    Say("the module holds " + file);
    return kExitDone;
  }
  std::fputs(diff.c_str(), stdout);
  Say("the module differs from " + file);
  return kExitDiffers;
}
