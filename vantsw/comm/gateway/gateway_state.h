// What a gateway link remembers between requests. Kept apart from the
// shared link handle, which holds one of these.
#pragma once

#include <cstdint>

#include "vantsw/comm/link.h"

inline constexpr uint16_t kNoRouteSent = 0xFFFF;

struct GatewayState {
  // The route the gateway was last told with "A"; a count of kNoRouteSent
  // means it must be told again before the next command.
  LinkRoute last_route_sent{kNoRouteSent, {}};

  void ForgetRoute() { last_route_sent.count = kNoRouteSent; }
};
