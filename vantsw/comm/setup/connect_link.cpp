// Turning the setup record into the current link.
#include <cstring>
#include <string>

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {

// Why the open failed, when the link layer could say: a Linux user needs to
// know about a busy port or the dialout group, not only that it failed.
void ShowOpenFailure(const char* reason) {
  if (reason && *reason) ErrorMessage("%s", reason);
  ErrorWindow("Unable to establish link.");
}

LinkHandle* OpenFromRecord(SetupState& s) {
  SetupRecord& r = s.record;
  const LinkApi& api = s.link;
  const std::string port = PortName(r.link_port);
  const uint16_t drop = r.route[1];
  LinkHandle* link = nullptr;
  const char* missing_driver = nullptr;
  auto line = [](const char* format, const std::string& name) {
    // Cut to the popup: a long device path must not spill over its frame,
    // where closing the popup would not clean it up.
    WinPrintf(format, 5, 3, 37, ' ', 0, name.c_str());
    UpdateScreen();  // opening may take a while: say what it is waiting for
  };
  // A port index with no entry in the list opens nothing: there is no name
  // to open, and guessing one could take someone else's device.
  bool serial = r.connection_type >= kConnSyMax && r.connection_type <= kConnModbusAscii;
  if (serial && port.empty()) {
    ShowOpenFailure("The link port is not in the list of serial ports.");
    return nullptr;
  }
  switch (r.connection_type) {
    case kConnSyMax:
    case kConnNetToNet:
      line("Via Sy/Max to %s", port);
      r.data_bits = 1;
      if (api.open_symax)
        link = api.open_symax(port, r.connection_type == kConnNetToNet, RouteOf(r));
      else missing_driver = "The Sy/Max driver is not available in this build.";
      break;
    case kConnGateway:
      line("Via Gateway to %s", port);
      if (api.open_gateway) link = api.open_gateway(port, RouteOf(r));
      else missing_driver = "The gateway driver is not available in this build.";
      break;
    case kConnModbusRtu:
      line("Via Modbus RTU to %s", port);
      r.data_bits = 1;
      r.route[0] = 1;
      if (api.open_modbus_rtu) link = api.open_modbus_rtu(port, drop);
      else missing_driver = "The Modbus RTU driver is not available in this build.";
      break;
    case kConnModbusAscii:
      line("Via Modbus ASCII to %s", port);
      r.route[0] = 1;
      if (api.open_modbus_ascii) link = api.open_modbus_ascii(port, drop);
      else missing_driver = "The Modbus ASCII driver is not available in this build.";
      break;
    case kConnModbusTcp: {
      std::string host(r.host, strnlen(r.host, sizeof r.host));
      line("Via Modbus TCP to %s", host);
      r.route[0] = 1;
      // Connecting may take seconds: the spinner turns and Esc gives up.
      LinkSetOpenIdleCallback(LinkIdleCallback, 0);
      if (api.open_modbus_tcp) link = api.open_modbus_tcp(host, r.tcp_port, drop);
      else missing_driver = "The Modbus TCP driver is not available in this build.";
      break;
    }
    default:
      break;  // NONE and unknown types open nothing
  }
  if (link) {
    if (api.set_idle_callback) api.set_idle_callback(link, LinkIdleCallback, 0);
    return link;
  }
  const char* reason = missing_driver;
  if (!reason && r.connection_type != kConnNone && api.open_last_error)
    reason = api.open_last_error();
  ShowOpenFailure(reason);
  return nullptr;
}

}  // namespace

LinkHandle* ConnectLink() {
  SetupState& s = Setup();
  Popup* popup = PopupOpen(4, 1, 6, 40, "ATTEMPTING TO CONNECT");
  if (s.ports.empty()) FillPortList();
  if (!s.current_link) {
    s.current_link = OpenFromRecord(s);
    if (!s.current_link) {
      PopupClose(&popup);
      return nullptr;
    }
  }
  const SetupRecord& r = s.record;
  if (s.link.set_parameters &&
      !s.link.set_parameters(s.current_link, BaudRateValue(r.baud), r.parity, r.stop_bits + 1,
                             r.timeout, static_cast<uint8_t>(r.data_bits + 7))) {
    ErrorMessage("%s", s.link.last_error ? s.link.last_error(s.current_link) : "");
  }
  // The module's port checks its frames with the BCC or the CRC it was set
  // to; a link left in its opening BCC mode would have every frame of a
  // fetch or send refused. The priority belongs to the register viewer and
  // stays as the link has it.
  if ((r.connection_type == kConnSyMax || r.connection_type == kConnNetToNet) &&
      s.link.set_options)
    s.link.set_options(s.current_link, r.error_check == 1, s.current_link->priority);
  PopupClose(&popup);
  return s.current_link;
}

void CloseCurrentLink() {
  SetupState& s = Setup();
  if (!s.current_link) return;
  if (s.link.close) s.link.close(s.current_link);
  s.current_link = nullptr;
}
