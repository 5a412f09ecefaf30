// Register reads and writes through a gateway (link type 2): the route
// exchange, then one "R" or "W" command and its reply line.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

// The last register a gateway serves; the module's status and
// identification registers above it are out of its reach.
inline constexpr int kGatewayLastRegister = 8192;

// Both return count, or 0 with the reason in the last-error text.
int GatewayRead(LinkHandle* h, int first, int count, uint16_t* values);
int GatewayWrite(LinkHandle* h, int first, int count, const uint16_t* values);
