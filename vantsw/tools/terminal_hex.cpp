/*
 * Turns a typed hex line into bytes in one pass with a one-byte accumulator: each blank ends a
 * byte, each digit is folded in, and the first non-hex character stops the parse, keeping the
 * bytes finished so far.
 */
#include "vantsw/tools/terminal_hex.h"

namespace {
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

HexSequence ParseHexSequence(const std::string& line) {
  HexSequence out;
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  unsigned accumulator = 0;
  bool lastWasDigit = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      out.bytes.push_back(static_cast<unsigned char>(accumulator));
      accumulator = 0;
      lastWasDigit = false;
      continue;
    }
    const int digit = DigitValue(c);
    if (digit < 0) {
      out.invalid = static_cast<unsigned char>(c);
      return out;
    }
    // The mask keeps only the last two digits, so "123" gives 0x23.
    accumulator = ((accumulator << 4) | static_cast<unsigned>(digit)) & 0xFF;
    lastWasDigit = true;
  }
  if (lastWasDigit) out.bytes.push_back(static_cast<unsigned char>(accumulator));
  return out;
}
