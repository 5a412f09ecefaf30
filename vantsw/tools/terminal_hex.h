// The terminal emulator's hex sequence: a typed line such as "1b 5B 41"
// turned into the bytes it sends.
#pragma once

#include <string>
#include <vector>

struct HexSequence {
  std::vector<unsigned char> bytes;  // in the order they go out
  // The character that stopped the line (-1 when none did); the bytes
  // before it are sent, the partial byte is not.
  int invalid = -1;
};

// Leading blanks are skipped; each blank sends the byte built since the
// previous one (0 when no digit came); a digit shifts the byte left by four
// bits and adds itself, so a run of digits keeps its last two; the line's
// last byte goes out if the line ends in a digit.
HexSequence ParseHexSequence(const std::string& line);
