// The RTU (framing mode 5) and ASCII (framing mode 6) character machines of
// the Modbus serial links. Both run with the handle's lock held; a message
// buffer carries the slave address in route[0] and the PDU in data.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

int RtuTransmitChar(LinkHandle& h);
void RtuReceiveChar(LinkHandle& h, uint8_t byte);
// The line stayed quiet after bytes: a frame whose length its function code
// does not give ends here, and a receiver that lost the frame boundaries in
// garbage starts looking for a new frame.
void RtuSilence(LinkHandle& h);
// A request is about to go out: a frame in progress is dropped and bytes
// skipped up to a silence are over (the transport waited for one).
void RtuRequestStart(LinkHandle& h);

int AsciiTransmitChar(LinkHandle& h);
void AsciiReceiveChar(LinkHandle& h, uint8_t byte);

// Modbus ASCII LRC: the two's complement of the 8-bit sum.
uint8_t ModbusLrc(const uint8_t* data, size_t n);

// Before a request: a frame begun and never finished (a slave that stopped
// halfway) is thrown away, so that it cannot run into the next reply.
// Called with the handle's lock held.
void ModbusDropPartialFrame(LinkHandle& h);
