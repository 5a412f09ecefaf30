/*
 * Builds the gateway's text command lines and parses its decimal reply lines. Routes are cut to
 * eight drops both in the A command and in the comparison, so routes that differ only past the
 * eighth drop count as the same.
 */
#include "vantsw/comm/gateway/gateway_commands.h"

#include <algorithm>

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr unsigned kMaxDrops = 8;

unsigned DropCount(const LinkRoute& r) { return std::min<unsigned>(r.count, kMaxDrops); }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string RouteCommand(const LinkRoute& route) {
  std::string s = "A";
  for (unsigned i = 0; i < DropCount(route); ++i) {
    s += ' ';
    s += std::to_string(route.drops[i]);
  }
  return s + "\r";
}

std::string ReadCommand(int first, int count) {
  return "R " + std::to_string(first) + " " + std::to_string(count) + "\r";
}

std::string WriteCommand(int first, int count, const uint16_t* values) {
  std::string s = "W " + std::to_string(first);
  for (int i = 0; i < count; ++i) {
    // A value of 0x8000 or more goes out widened as a negative: 0x8000 gives 4294934528, while
    // 1000 stays 1000.
    const auto widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(values[i])));
    s += ' ';
    s += std::to_string(widened);
  }
  return s + "\r";
}

bool SameRoute(const LinkRoute& a, const LinkRoute& b) {
  if (a.count != b.count) return false;
  return std::equal(a.drops, a.drops + DropCount(a), b.drops);
}

int ParseReadReply(const uint8_t* line, size_t length, int count, uint16_t* values) {
  size_t i = 0;
  int taken = 0;
  // For "12 34\r" with a count of 3, 12 and 34 are taken. The skip then stops at CR, which is no
  // digit, so 2 is returned. For a cut line "12 3", only 12 is taken.
  while (taken < count) {
    if (i >= length || !IsDigit(line[i])) break;
    uint16_t v = 0;  // wraps: the low 16 bits of the number
    while (i < length && IsDigit(line[i])) v = static_cast<uint16_t>(v * 10 + (line[i++] - '0'));
    // Digits running into the end of a line that was cut are only the
    // start of a number: taking them would return a wrong value.
    if (i == length) break;
    values[taken++] = v;
    while (i < length && !IsDigit(line[i]) && line[i] != kCR) ++i;
  }
  return taken;
}

bool IsAcknowledgement(const uint8_t* line, size_t length) { return length == 1 && line[0] == kCR; }
