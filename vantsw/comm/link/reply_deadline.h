// One deadline per request, on the steady clock, for every link: the reply
// timeout (in its unit of 10 ms) counted from the moment the request goes
// out, however long the idle routine takes and whatever the peer sends
// meanwhile. Waits end at the deadline; they call the idle routine at
// least every kReplyStep.
#pragma once

#include <chrono>
#include <cstdint>

using LinkClock = std::chrono::steady_clock;
inline constexpr auto kReplyStep = std::chrono::milliseconds(10);

inline LinkClock::time_point ReplyDeadline(int steps) {
  return LinkClock::now() + (steps > 0 ? steps : 0) * kReplyStep;
}
