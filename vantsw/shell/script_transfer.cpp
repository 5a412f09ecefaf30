// Fetch and send for scripts, on the link of script_link.h.
#include "vantsw/shell/script_transfer.h"

#include <cstdio>

#include "vantsw/config/config_file.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

using vantsw::config::ModuleConfig;

// The counts describe cfg as held: LayoutCount gives the devices and MapLength of its map gives
// the entries. The same text goes into the fetch and send messages.
std::string Summary(const ModuleConfig& cfg) {
  return std::to_string(vantsw::config::LayoutCount(cfg)) + " devices, " +
         std::to_string(vantsw::config::MapLength(cfg.map)) + " map entries";
}

}  // namespace

// The link is opened and the module accepted before out is touched, and the file is written only
// after a whole fetch, so any failure leaves out as it was.
int ScriptFetch(const std::string& setup_file, const std::string& out) {
  ScriptLink link;
  std::string why;
  if (!link.Open(setup_file, &why) || !link.Identify(ModuleCheck::kVantOrUnmarked, &why)) return Fail(why);
  Say("fetching the configuration");
  // The fetch fills a copy that starts from DefaultConfig. On failure, the link's last error
  // becomes the message.
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  if (!vantsw::config::FetchConfig(link.get(), cfg)) return Fail(LinkLastError(link.get()));
  const auto written = vantsw::config::WriteConfigFile(out, cfg);
  if (written.status != vantsw::config::FileStatus::kOk) return Fail(written.message);
  Say("wrote " + out + " (" + Summary(cfg) + ")");
  return kExitDone;
}

int ScriptSend(const std::string& setup_file, const std::string& in, bool force) {
  // The file first: a bad file must not cost a connection.
  ModuleConfig cfg;
  const auto read = vantsw::config::ReadConfigFile(in, cfg);
  if (read.status != vantsw::config::FileStatus::kOk) return Fail(in + ": " + read.message);
  ScriptLink link;
  std::string why;
  // Without force, only a module that identifies as a VANT is taken. With force, whatever answers
  // is taken and a mismatch is only a note.
  const ModuleCheck check = force ? ModuleCheck::kAnyModule : ModuleCheck::kVantOnly;
  if (!link.Open(setup_file, &why) || !link.Identify(check, &why)) return Fail(why);
  Say("sending " + in + " (" + Summary(cfg) + ")");
  vantsw::config::SendReport report;
  // A failed send can leave part of the new configuration in the module. A non-empty
  // report.written names that part, so the operator knows the module holds neither the old setup
  // nor the new.
  if (!vantsw::config::SendConfig(link.get(), cfg, &report)) {
    Say(report.error);
    if (!report.written.empty())
      Say("the module now holds part of the new configuration: " + report.written + " written, the rest not");
    return kExitFailed;
  }
  Say("sent");
  return kExitDone;
}
