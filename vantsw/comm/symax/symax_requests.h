// The three Sy/Max requests of the program (read registers, write registers,
// and a Modbus read of input registers carried inside a Sy/Max message) and
// the route encoding they share.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

// Fixed transaction number of the tunnelled read.
inline constexpr uint8_t kTunnelTransaction = 0xBA;

// Writes the route as two uppercase hex digits per drop into a route area,
// followed by 0xFF 0xFF. A drop with bit 15 set goes out with bit 7 set on
// its first digit. Only the low 8 bits of a drop are sent.
void EncodeRoute(const LinkRoute& route, uint8_t area[kRouteAreaSize]);

// True when a received route area is pairs of hex digits (bit 7 ignored,
// either case) directly followed by 0xFF.
bool RouteAreaValid(const uint8_t area[kRouteAreaSize]);

// The route of a net-to-net link: one hop in front of the setup's route (the
// first drop plus 100 when below 100, else minus 100). False when the setup's
// route has more than 7 drops.
bool MakeNetToNetRoute(const LinkRoute& setup, LinkRoute* out);

int SyMaxRead(LinkHandle* h, int first, int count, uint16_t* values);
int SyMaxWrite(LinkHandle* h, int first, int count, const uint16_t* values);
int SyMaxTunnelRead(LinkHandle* h, int first, int count, uint16_t* values);
