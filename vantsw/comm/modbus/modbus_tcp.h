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
