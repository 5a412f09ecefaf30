#include "vantsw/tools/terminal_output.h"

#include <cstdio>

namespace {
constexpr uint8_t kBel = 0x07;
constexpr int kHexLineEnd = 77;  // 26 entries of three characters
constexpr int kWidth = 80;
}  // namespace

std::string FormatReceived(uint8_t byte, ReceivedDisplay* d) {
  if (d->hexOnly) {
    char text[8];
    std::snprintf(text, sizeof text, " %02X", byte);
    std::string out = text;
    d->column += 3;
    if (d->column > kHexLineEnd) {
      out += "\r\n";
      d->column = 1;
    }
    return out;
  }
  // A bell from the device would ring at the operator for every prompt.
  if (byte == kBel) return std::string();
  d->column += 1;
  if (d->column > kWidth) d->column -= kWidth;
  return std::string(1, static_cast<char>(byte));
}
