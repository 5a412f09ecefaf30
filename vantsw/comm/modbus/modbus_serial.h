// The Modbus serial requests (RTU and ASCII links): the request layer's PDU
// in a message buffer with the slave address, through the serial transport,
// and the reply checked with the serial links' texts.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

int ModbusSerialRead(LinkHandle* h, int first, int count, uint16_t* values);
int ModbusSerialReadInput(LinkHandle* h, int first, int count, uint16_t* values);
int ModbusSerialWrite(LinkHandle* h, int first, int count, const uint16_t* values);
int ModbusSerialWriteInput(LinkHandle* h, int first, int count, const uint16_t* values);
