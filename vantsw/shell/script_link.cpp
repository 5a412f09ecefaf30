#include "vantsw/shell/script_link.h"

#include <unistd.h>

#include <cstdio>

#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/identify.h"
#include "vantsw/comm/setup/record_link.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_state.h"

namespace {
constexpr const char* kModel = "VANT";
constexpr useconds_t kAcknowledgeMicroseconds = 100000;
}  // namespace

void Say(const std::string& text) { std::fprintf(stderr, "vantsw: %s\n", text.c_str()); }

int Fail(const std::string& text) {
  Say(text);
  return kExitFailed;
}

ScriptLink::~ScriptLink() {
  if (!link_) return;
  // A Sy/Max module repeats a reply until it is acknowledged, and closing
  // the link does not wait for the acknowledgement of the last reply to go
  // out. The next command, whose first transaction number is the same,
  // would then take that repeated reply for its own (old values read back
  // as new, a write "confirmed" by an earlier one). Give the line time to
  // carry it: a few milliseconds at the slowest rate, with room for a
  // loaded machine.
  if (LinkType() == kLinkSyMax) usleep(kAcknowledgeMicroseconds);
  LinkClose(link_);
}

bool ScriptLink::Load(const std::string& setup_file, std::string* why) {
  SetupPaths paths;
  switch (LoadSetupRecord(setup_file, &record_, &paths)) {
    case SetupLoad::kOk:
      link_port_path_ = paths.link_port;
      return true;
    case SetupLoad::kShort:
      *why = "Can't read setup file " + setup_file + ": it is too short";
      return false;
    case SetupLoad::kMissing:
      *why = "Can't locate setup file " + setup_file + " (make one with the Setup menu of vantsw)";
      return false;
  }
  return false;
}

bool ScriptLink::Connect(std::string* why) {
  SetupRecord& r = record_;
  auto ports = (FillPortList(), Setup().ports);
  const bool serial = r.connection_type >= kConnSyMax && r.connection_type <= kConnModbusAscii;
  // The device remembered by path wins over its place in the list, which
  // moves when adapters come and go; a device that has gone is named.
  if (serial && FindSavedPort(link_port_path_, &ports, &r.link_port, ::serial::kMaxSerialPorts) == SavedPort::kGone) {
    *why = "The saved link port " + link_port_path_ + " is not present.";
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
  return ApplyRecordSettings(link_, r, api, why);
}

bool ScriptLink::Identify(ModuleCheck check, std::string* why) {
  const bool forced = check == ModuleCheck::kAnyModule;
  uint16_t regs[kIdentRegisterCount] = {};
  if (!LinkReadRegisters(link_, kIdentFirstRegister, kIdentRegisterCount, regs)) {
    *why = LinkLastError(link_);
    if (!forced) return false;
    Say("can't identify the module (" + *why + "); going on as --force asks");
    return true;
  }
  std::string description;
  switch (DescribeModule(regs, kModel, &description)) {
    case ModuleIdentity::kWrongModel:
      *why = std::string("Connected module is not an ") + kModel;
      if (!forced) return false;
      Say(*why + "; going on as --force asks");
      return true;
    case ModuleIdentity::kNoSignature:
      if (check == ModuleCheck::kVantOnly) {
        *why = std::string("the module gives no identification, so it may not be a ") + kModel +
               " (--force sends all the same)";
        return false;
      }
      Say("the module gives no identification; going on");
      return true;
    case ModuleIdentity::kOk:
      Say("module: " + description);
      return true;
  }
  return true;
}

int ScriptLink::LinkType() const {
  switch (record_.connection_type) {
    case kConnSyMax:
    case kConnNetToNet: return kLinkSyMax;
    case kConnGateway: return kLinkGateway;
    case kConnModbusRtu: return kLinkModbusRtu;
    case kConnModbusAscii: return kLinkModbusAscii;
    case kConnModbusTcp: return kLinkModbusTcp;
    default: return 0;
  }
}
