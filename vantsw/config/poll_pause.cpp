/*
 * Waits between failed polls in 10 ms steps on a replaceable clock, ending early when a key is
 * waiting.
 */
#include "vantsw/config/poll_pause.h"

#include <thread>

namespace vantsw::config {
namespace {

constexpr std::chrono::milliseconds kStep{10};  // keys answer within this

PollClock RealClock() {
  return {[] { return std::chrono::steady_clock::now(); },
          [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

}  // namespace

PollClock& ThePollClock() {
  // Built once on first use; tests replace its functions through the returned reference.
  static PollClock clock = RealClock();
  return clock;
}

void ResetPollClock() { ThePollClock() = RealClock(); }

bool PauseForKey(std::chrono::milliseconds pause, const std::function<bool()>& key_ready) {
  PollClock& clock = ThePollClock();
  const auto deadline = clock.now() + pause;
  for (;;) {
    // The key is checked before the deadline, so even a zero pause reports a waiting key.
    if (key_ready()) return true;
    if (clock.now() >= deadline) return false;
    clock.sleep(kStep);
  }
}

}  // namespace vantsw::config
