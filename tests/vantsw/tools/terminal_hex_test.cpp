// Hex sequences typed after Insert, and how received bytes are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/tools/terminal_hex.h"
#include "vantsw/tools/terminal_output.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(TerminalHex, LinesAndTheBytesTheySend) {
  const struct {
    const char* line;
    Bytes bytes;
    int invalid;
  } cases[] = {
      {"1b 5B 41", {0x1B, 0x5B, 0x41}, -1},
      {"7 0d", {0x07, 0x0D}, -1},
      {"12  34", {0x12, 0x00, 0x34}, -1},  // two blanks: a zero between
      {"123", {0x23}, -1},                 // a run keeps its last two digits
      {"12 G5", {0x12}, 'G'},              // stops at G, sends nothing more
      {"   ff", {0xFF}, -1},                // leading blanks skipped
      {"ab ", {0xAB}, -1},                 // a trailing blank sends the byte once
      {"", {}, -1},
      {"1-2", {}, '-'},                    // the partial byte is not sent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const HexSequence s = ParseHexSequence(c.line);
    EXPECT_EQ(s.bytes, c.bytes);
    EXPECT_EQ(s.invalid, c.invalid);
  }
}

std::string Show(const std::string& bytes, ReceivedDisplay* d) {
  std::string out;
  for (char c : bytes) out += FormatReceived(static_cast<uint8_t>(c), d);
  return out;
}

TEST(TerminalOutput, HexOnlyBreaksLinesAfterTwentySixBytes) {
  ReceivedDisplay d;
  d.hexOnly = true;
  std::string bytes;
  for (int i = 0; i < 27; ++i) bytes.push_back(static_cast<char>(i));
  std::string expected;
  for (int i = 0; i < 26; ++i) expected += " " + std::string(i < 16 ? "0" : "1") + "0123456789ABCDEF"[i % 16];
  expected += "\r\n 1A";
  EXPECT_EQ(Show(bytes, &d), expected);
  EXPECT_EQ(d.column, 4);
}

TEST(TerminalOutput, BellIsDroppedOnlyOutsideHexOnly) {
  ReceivedDisplay d;
  EXPECT_EQ(Show("A\aB\r\n", &d), "AB\r\n");
  d.hexOnly = true;
  EXPECT_EQ(Show("\a", &d), " 07");
}

}  // namespace
