#include "vantsw/comm/link/link_drivers.h"

#include "vantsw/comm/gateway/gateway_requests.h"
#include "vantsw/comm/symax/symax_requests.h"

namespace {

const LinkDriver kSyMaxDriver = {SyMaxRead, SyMaxWrite, SyMaxTunnelRead, nullptr, nullptr, true};
// A gateway has no input-register requests at all, hence the nulls.
const LinkDriver kGatewayDriver = {GatewayRead, GatewayWrite, nullptr, nullptr, nullptr, true};

// Link types whose drivers are not part of this build yet: the link opens,
// and every request says clearly why it cannot be served.
template <const char* Text>
int Unavailable(LinkHandle* h, int, int, uint16_t*) {
  SetLinkError(h, "%s", Text);
  return 0;
}
template <const char* Text>
int UnavailableWrite(LinkHandle* h, int, int, const uint16_t*) {
  SetLinkError(h, "%s", Text);
  return 0;
}

constexpr char kNoModbusRtu[] = "Modbus RTU links are not supported by this version";
constexpr char kNoModbusAscii[] = "Modbus ASCII links are not supported by this version";
constexpr char kNoModbusTcp[] = "Modbus TCP links are not supported by this version";

const LinkDriver kModbusRtuStandIn = {Unavailable<kNoModbusRtu>, UnavailableWrite<kNoModbusRtu>,
                                      Unavailable<kNoModbusRtu>, UnavailableWrite<kNoModbusRtu>, nullptr, false};
const LinkDriver kModbusAsciiStandIn = {Unavailable<kNoModbusAscii>, UnavailableWrite<kNoModbusAscii>,
                                        Unavailable<kNoModbusAscii>, UnavailableWrite<kNoModbusAscii>, nullptr,
                                        false};
const LinkDriver kModbusTcpStandIn = {Unavailable<kNoModbusTcp>, UnavailableWrite<kNoModbusTcp>,
                                      Unavailable<kNoModbusTcp>, UnavailableWrite<kNoModbusTcp>, nullptr, false};

struct DriverRow {
  int link_type;
  const LinkDriver* driver;
};

const DriverRow kDrivers[] = {
    {kLinkSyMax, &kSyMaxDriver},
    {kLinkGateway, &kGatewayDriver},
    {kLinkModbusRtu, &kModbusRtuStandIn},
    {kLinkModbusAscii, &kModbusAsciiStandIn},
    {kLinkModbusTcp, &kModbusTcpStandIn},
};

}  // namespace

const LinkDriver* FindLinkDriver(int link_type) {
  for (const DriverRow& row : kDrivers)
    if (row.link_type == link_type) return row.driver;
  return nullptr;
}
