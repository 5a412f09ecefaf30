#include "vantsw/comm/setup/record_link.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/setup_validators.h"

LinkHandle* OpenRecordLink(SetupRecord& r, const std::string& port, const LinkApi& api,
                           const LinkOpenNotice& notice, std::string* why) {
  why->clear();
  // A port index with no entry in the list opens nothing: there is no name
  // to open, and guessing one could take someone else's device.
  const bool serial = r.connection_type >= kConnSyMax && r.connection_type <= kConnModbusAscii;
  if (serial && port.empty()) {
    *why = "The link port is not in the list of serial ports.";
    return nullptr;
  }
  // A setup file edited by hand can hold what the form refuses.
  for (unsigned i = 1; i <= std::min<unsigned>(r.route[0], 8); ++i) {
    if (r.route[i] > kHighestDrop && r.connection_type >= kConnSyMax && r.connection_type <= kConnModbusTcp) {
      *why = "Drop " + std::to_string(r.route[i]) + " is above " + std::to_string(kHighestDrop) + ".";
      return nullptr;
    }
  }
  const uint16_t drop = r.route[1];
  LinkHandle* link = nullptr;
  const char* missing_driver = nullptr;
  switch (r.connection_type) {
    case kConnSyMax:
    case kConnNetToNet:
      notice("Via Sy/Max to %s", port);
      r.data_bits = 1;
      if (api.open_symax)
        link = api.open_symax(port, r.connection_type == kConnNetToNet, RouteOf(r));
      else missing_driver = "The Sy/Max driver is not available in this build.";
      break;
    case kConnGateway:
      notice("Via Gateway to %s", port);
      if (api.open_gateway) link = api.open_gateway(port, RouteOf(r));
      else missing_driver = "The gateway driver is not available in this build.";
      break;
    case kConnModbusRtu:
      notice("Via Modbus RTU to %s", port);
      r.data_bits = 1;
      r.route[0] = 1;
      if (api.open_modbus_rtu) link = api.open_modbus_rtu(port, drop);
      else missing_driver = "The Modbus RTU driver is not available in this build.";
      break;
    case kConnModbusAscii:
      notice("Via Modbus ASCII to %s", port);
      r.route[0] = 1;
      if (api.open_modbus_ascii) link = api.open_modbus_ascii(port, drop);
      else missing_driver = "The Modbus ASCII driver is not available in this build.";
      break;
    case kConnModbusTcp: {
      const std::string host(r.host, strnlen(r.host, sizeof r.host));
      notice("Via Modbus TCP to %s", host);
      r.route[0] = 1;
      if (api.open_modbus_tcp) link = api.open_modbus_tcp(host, r.tcp_port, drop);
      else missing_driver = "The Modbus TCP driver is not available in this build.";
      break;
    }
    default:
      return nullptr;  // NONE and unknown types open nothing
  }
  if (link) return link;
  if (missing_driver) *why = missing_driver;
  else if (api.open_last_error && api.open_last_error()) *why = api.open_last_error();
  return nullptr;
}

bool ApplyRecordSettings(LinkHandle* link, const SetupRecord& r, const LinkApi& api, std::string* why) {
  bool ok = true;
  if (api.set_parameters &&
      !api.set_parameters(link, BaudRateValue(r.baud), r.parity, r.stop_bits + 1, r.timeout,
                          static_cast<uint8_t>(r.data_bits + 7))) {
    *why = api.last_error ? api.last_error(link) : "";
    ok = false;
  }
  // The module's port checks its frames with the BCC or the CRC it was set
  // to; a link left in its opening BCC mode would have every frame of a
  // fetch or send refused. The priority belongs to the register viewer and
  // stays as the link has it.
  if ((r.connection_type == kConnSyMax || r.connection_type == kConnNetToNet) && api.set_options)
    api.set_options(link, r.error_check == 1, link->priority);
  return ok;
}
