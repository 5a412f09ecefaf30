// Fetch and send for scripts. The link is opened from the setup record as
// the connect routine of the full-screen program opens it, but every word
// goes to standard error instead of a popup or the error window.
#include "vantsw/shell/script_transfer.h"

#include <cstdio>

#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/identify.h"
#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/record_link.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_state.h"
#include "vantsw/config/config_file.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

using vantsw::config::ModuleConfig;

constexpr const char* kModel = "VANT";

void Say(const std::string& text) { std::fprintf(stderr, "vantsw: %s\n", text.c_str()); }

int Fail(const std::string& text) {
  Say(text);
  return kExitFailed;
}

// Closes the link however the transfer ends.
class ScriptLink {
 public:
  ScriptLink() = default;
  ScriptLink(const ScriptLink&) = delete;
  ScriptLink& operator=(const ScriptLink&) = delete;
  ~ScriptLink() {
    if (link_) LinkClose(link_);
  }

  // Reads the setup file and opens its link; false with *why otherwise.
  bool Open(const std::string& setup_file, std::string* why) {
    SetupRecord r;
    SetupPaths paths;
    switch (LoadSetupRecord(setup_file, &r, &paths)) {
      case SetupLoad::kOk: break;
      case SetupLoad::kShort: *why = "Can't read setup file " + setup_file + ": it is too short"; return false;
      case SetupLoad::kMissing:
        *why = "Can't locate setup file " + setup_file + " (make one with the Setup menu of vantsw)";
        return false;
    }
    auto ports = (FillPortList(), Setup().ports);
    const bool serial = r.connection_type >= kConnSyMax && r.connection_type <= kConnModbusAscii;
    // The device remembered by path wins over its place in the list, which
    // moves when adapters come and go; a device that has gone is named.
    if (serial && FindSavedPort(paths.link_port, &ports, &r.link_port, ::serial::kMaxSerialPorts) == SavedPort::kGone) {
      *why = "The saved link port " + paths.link_port + " is not present.";
      return false;
    }
    const std::string port = r.link_port < ports.size() ? ports[r.link_port] : std::string();
    const LinkApi api = RealLinkApi();
    link_ = OpenRecordLink(r, port, api,
                           [](const char* format, const std::string& name) {
                             char line[300];
                             std::snprintf(line, sizeof line, format, name.c_str());
                             Say(line);
                           },
                           why);
    if (!link_) {
      if (r.connection_type == kConnNone) {
        *why = "The setup file names no link (connection type NONE).";
      } else {
        *why = why->empty() ? "Unable to establish link." : *why + " Unable to establish link.";
      }
      return false;
    }
    if (!ApplyRecordSettings(link_, r, api, why)) return false;
    return true;
  }

  // The module at the other end must be a VANT (or one of the older
  // family the program accepts too).
  bool Identify(std::string* why) {
    uint16_t regs[kIdentRegisterCount] = {};
    if (!LinkReadRegisters(link_, kIdentFirstRegister, kIdentRegisterCount, regs)) {
      *why = LinkLastError(link_);
      return false;
    }
    std::string description;
    switch (DescribeModule(regs, kModel, &description)) {
      case ModuleIdentity::kWrongModel:
        *why = std::string("Connected module is not an ") + kModel;
        return false;
      case ModuleIdentity::kNoSignature:
        Say("the module gives no identification; going on");
        return true;
      case ModuleIdentity::kOk:
        Say("module: " + description);
        return true;
    }
    return true;
  }

  LinkHandle* get() const { return link_; }

 private:
  LinkHandle* link_ = nullptr;
};

std::string Summary(const ModuleConfig& cfg) {
  return std::to_string(vantsw::config::LayoutCount(cfg)) + " devices, " +
         std::to_string(vantsw::config::MapLength(cfg.map)) + " map entries";
}

}  // namespace

int ScriptFetch(const std::string& setup_file, const std::string& out) {
  ScriptLink link;
  std::string why;
  if (!link.Open(setup_file, &why) || !link.Identify(&why)) return Fail(why);
  Say("fetching the configuration");
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  if (!vantsw::config::FetchConfig(link.get(), cfg)) return Fail(LinkLastError(link.get()));
  const auto written = vantsw::config::WriteConfigFile(out, cfg);
  if (written.status != vantsw::config::FileStatus::kOk) return Fail(written.message);
  Say("wrote " + out + " (" + Summary(cfg) + ")");
  return kExitDone;
}

int ScriptSend(const std::string& setup_file, const std::string& in) {
  // The file first: a bad file must not cost a connection.
  ModuleConfig cfg;
  const auto read = vantsw::config::ReadConfigFile(in, cfg);
  if (read.status != vantsw::config::FileStatus::kOk) return Fail(in + ": " + read.message);
  ScriptLink link;
  std::string why;
  if (!link.Open(setup_file, &why) || !link.Identify(&why)) return Fail(why);
  Say("sending " + in + " (" + Summary(cfg) + ")");
  vantsw::config::SendReport report;
  if (!vantsw::config::SendConfig(link.get(), cfg, &report)) {
    Say(report.error);
    if (!report.written.empty())
      Say("the module now holds part of the new configuration: " + report.written + " written, the rest not");
    return kExitFailed;
  }
  Say("sent");
  return kExitDone;
}
