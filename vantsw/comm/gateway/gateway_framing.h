// The line framing of gateway links: commands go out as they are, replies
// come back as text lines ending at the first control character.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

int GatewayTransmitChar(LinkHandle& h);
void GatewayReceiveChar(LinkHandle& h, uint8_t byte);

// Forgets a line begun but never ended (a gateway that stopped halfway),
// so that it cannot run into the reply to the next command. Lock held.
void GatewayDropPartialLine(LinkHandle& h);

// A control character ends a line; the gateway works in 7-bit characters.
inline bool IsLineEnd(uint8_t c) { return (c & 0x7F) < 0x20; }
