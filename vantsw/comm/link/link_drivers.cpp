#include "vantsw/comm/link/link_drivers.h"

#include "vantsw/comm/modbus/modbus_serial.h"
#include "vantsw/comm/modbus/modbus_tcp.h"
#include "vantsw/comm/symax/symax_requests.h"

namespace {

const LinkDriver kSyMaxDriver = {SyMaxRead, SyMaxWrite, SyMaxTunnelRead, nullptr, nullptr, true};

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

constexpr char kNoGateway[] = "Gateway links are not supported by this version";

// A gateway has no input-register requests at all, hence the nulls.
const LinkDriver kGatewayStandIn = {Unavailable<kNoGateway>, UnavailableWrite<kNoGateway>, nullptr, nullptr,
                                    nullptr, true};
// RTU and ASCII share one driver; their framing modes differ.
const LinkDriver kModbusSerialDriver = {ModbusSerialRead, ModbusSerialWrite, ModbusSerialReadInput,
                                        ModbusSerialWriteInput, nullptr, false};
const LinkDriver kModbusTcpDriver = {ModbusTcpRead, ModbusTcpWrite, ModbusTcpReadInput, ModbusTcpWriteInput,
                                     ModbusTcpClose, false};

struct DriverRow {
  int link_type;
  const LinkDriver* driver;
};

const DriverRow kDrivers[] = {
    {kLinkSyMax, &kSyMaxDriver},
    {kLinkGateway, &kGatewayStandIn},
    {kLinkModbusRtu, &kModbusSerialDriver},
    {kLinkModbusAscii, &kModbusSerialDriver},
    {kLinkModbusTcp, &kModbusTcpDriver},
};

}  // namespace

const LinkDriver* FindLinkDriver(int link_type) {
  for (const DriverRow& row : kDrivers)
    if (row.link_type == link_type) return row.driver;
  return nullptr;
}
