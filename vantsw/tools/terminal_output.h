// How the terminal emulator shows a received byte: as it is, or in the
// hex-only display as a blank and two hexadecimal digits, 26 to a line.
#pragma once

#include <cstdint>
#include <string>

struct ReceivedDisplay {
  bool hexOnly = false;
  int column = 1;  // where the next character lands, 1..80
};

// What to write for one received byte (nothing for BEL outside hex-only),
// with the column moved on.
std::string FormatReceived(uint8_t byte, ReceivedDisplay* display);
