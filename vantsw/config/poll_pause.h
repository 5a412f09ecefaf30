#pragma once
// The pause of a screen that polls the module, after a read that failed.
// A link can fail at once (a port that is gone, a register out of its
// range); polling it again straight away would keep a core busy for as long
// as the screen is open. A key ends the pause at once.

#include <chrono>
#include <functional>

namespace vantsw::config {

inline constexpr std::chrono::milliseconds kPollPauseAfterFailure{1000};

// Where the pause takes its time from: the steady clock and a real sleep,
// unless a test puts a clock of its own in place (ResetPollClock undoes it).
struct PollClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
PollClock& ThePollClock();
void ResetPollClock();

// Waits until `pause` has passed or `key_ready` says a key is waiting;
// true in the second case.
bool PauseForKey(std::chrono::milliseconds pause, const std::function<bool()>& key_ready);

}  // namespace vantsw::config
