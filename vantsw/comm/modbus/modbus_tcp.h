// The Modbus TCP link: the request layer's PDU behind an MBAP header on one
// TCP connection, sent and answered on the caller's thread.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

int ModbusTcpRead(LinkHandle* h, int first, int count, uint16_t* values);
int ModbusTcpReadInput(LinkHandle* h, int first, int count, uint16_t* values);
int ModbusTcpWrite(LinkHandle* h, int first, int count, const uint16_t* values);
int ModbusTcpWriteInput(LinkHandle* h, int first, int count, const uint16_t* values);
void ModbusTcpClose(LinkHandle* h);

// MBAP header: transaction, protocol 0, length of what follows, unit.
inline constexpr size_t kMbapHeaderSize = 7;
// Large enough for the reply to a read of 128 registers.
inline constexpr size_t kModbusTcpReceiveSize = 9 + 256;
