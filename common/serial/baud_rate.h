// Setting the line rate, including rates termios has no constant for.
#pragma once

#include <termios.h>

namespace serial::detail {

// The termios speed constant for a standard rate, or B0 when there is none.
speed_t StandardSpeed(int baud);

// Sets a rate termios has no constant for through the kernel's BOTHER
// interface. Call after tcsetattr. Returns false (errno set) when refused.
bool SetCustomSpeed(int fd, int baud);

}  // namespace serial::detail
