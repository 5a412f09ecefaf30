// The Sy/Max point-to-point link layer as two character machines: frames,
// acknowledgements interleaved with outgoing bytes, retransmission after a
// NAK, enquiries while an acknowledgement is awaited, and busy answers.
// Both run with the handle's lock held.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

int SyMaxTransmitChar(LinkHandle& h);
void SyMaxReceiveChar(LinkHandle& h, uint8_t byte);
