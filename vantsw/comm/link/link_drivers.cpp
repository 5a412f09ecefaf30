/*
 * Maps each link type to a fixed row of driver functions, which FindLinkDriver returns by a linear
 * search of five rows. Modbus RTU and ASCII share one row, because only their framing modes
 * differ. Any type not listed yields null, which the entry points report as handle corruption.
 */
#include "vantsw/comm/link/link_drivers.h"

#include "vantsw/comm/gateway/gateway_requests.h"
#include "vantsw/comm/modbus/modbus_serial.h"
#include "vantsw/comm/modbus/modbus_tcp.h"
#include "vantsw/comm/symax/symax_requests.h"

namespace {

// Sy/Max reads input registers by tunnelling, has no input write and no close, and uses the Sy/Max
// register range.
const LinkDriver kSyMaxDriver = {SyMaxRead, SyMaxWrite, SyMaxTunnelRead, nullptr, nullptr, true};
// A gateway has no input-register requests at all, hence the nulls.
const LinkDriver kGatewayDriver = {GatewayRead, GatewayWrite, nullptr, nullptr, nullptr, true};

// RTU and ASCII share one driver; their framing modes differ.
const LinkDriver kModbusSerialDriver = {ModbusSerialRead, ModbusSerialWrite, ModbusSerialReadInput,
                                        ModbusSerialWriteInput, nullptr, false};
// This is the only row with a close hook, which releases what the driver keeps beyond the serial
// transport.
const LinkDriver kModbusTcpDriver = {ModbusTcpRead, ModbusTcpWrite, ModbusTcpReadInput, ModbusTcpWriteInput,
                                     ModbusTcpClose, false};

struct DriverRow {
  int link_type;
  const LinkDriver* driver;
};

const DriverRow kDrivers[] = {
    {kLinkSyMax, &kSyMaxDriver},
    {kLinkGateway, &kGatewayDriver},
    {kLinkModbusRtu, &kModbusSerialDriver},
    {kLinkModbusAscii, &kModbusSerialDriver},
    {kLinkModbusTcp, &kModbusTcpDriver},
};

}  // namespace

// Types with no row, such as 3, 4 and 7, give null here.
const LinkDriver* FindLinkDriver(int link_type) {
  for (const DriverRow& row : kDrivers)
    if (row.link_type == link_type) return row.driver;
  return nullptr;
}
