#include "vantsw/shell/script_link.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "common/serial/serial_port.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/identify.h"
#include "vantsw/comm/setup/record_link.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_state.h"

namespace {

constexpr const char* kModel = "VANT";
constexpr useconds_t kAcknowledgeMicroseconds = 100000;

// A Sy/Max module takes a frame equal to the last one it served for a
// repeat, acknowledges it and does not serve it again. A link opens with
// transaction 0, so a command that sent one request, followed by the same
// command, would wait in vain for its reply (every other "vantsw --read 100"
// in a loop). Scripts open the link anew for each command, so theirs starts
// at the clock's count of 50 ms steps: two commands, which start at least
// the close's pause apart, then begin with different numbers unless they
// start a whole turn of the number (12.8 s; 3.2 s with the extended
// opcodes' six bits) apart to the step.
std::uint16_t FreshTransaction() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long steps = (static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000) / 50;
  return static_cast<std::uint16_t>(steps);
}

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
  // out. The next command could then take that repeated reply for its own
  // when the transaction numbers meet (old values read back as new, a write
  // "confirmed" by an earlier one). Give the line time to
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
  if (!ApplyRecordSettings(link_, r, api, why)) return false;
  if (LinkType() == kLinkSyMax) link_->transaction = FreshTransaction();
  return true;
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
