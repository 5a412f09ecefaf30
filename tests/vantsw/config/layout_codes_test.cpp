/*
 * Checks the layout-word helpers. LayoutWidth decodes the length code held in bits 8 to 12 of a
 * layout word. LengthCodeForWidth inverts it and reports widths it cannot encode. DescribeDevice
 * turns a whole word into device text, and AreaName names register ranges. Word builds the test
 * words, with the device id in the low byte and the length code from bit 8 up. The results are
 * compared against hand-written tables that cover every length code and every range boundary.
 */
#include "vantsw/config/layout_codes.h"

#include <gtest/gtest.h>

namespace vantsw::config {
namespace {

// Word(0x33, 2) gives 0x0233, a two-word device, which is the same word ThreeDevices uses in the
// map adjustment tests.
std::uint16_t Word(unsigned id, unsigned code) { return static_cast<std::uint16_t>(id | (code << 8)); }

TEST(LayoutWidth, DecodesEveryLengthCode) {
  // This table is indexed by length code. Codes 8 to 13 and 24 to 31 have no width (-1), and
  // widths are not in code order: for example, code 14 is 6 words and code 21 is 10 words.
  const int expected[32] = {0, 1, 2, 3, 4, 5, 8, 9, -1, -1, -1, -1, -1, -1, 6, 7,
                            -1, -1, 16, 24, 32, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1};
  for (unsigned code = 0; code < 32; ++code) {
    EXPECT_EQ(LayoutWidth(Word(0x33, code)), expected[code]) << "code " << code;
    // Disable bits and bit 15 do not disturb the width.
    EXPECT_EQ(LayoutWidth(static_cast<std::uint16_t>(Word(0x33, code) | 0xE000)), expected[code]);
  }
}

TEST(LengthCode, IsTheInverseOfTheWidthForEveryKnownWidth) {
  // Every width from 0 to 40 is tried. A width with no code must fail with the exact message;
  // every other width must round-trip through LayoutWidth.
  for (unsigned width = 0; width <= 40; ++width) {
    std::string msg;
    const int code = LengthCodeForWidth(width, &msg);
    if (code < 0) {
      EXPECT_EQ(msg, "Unsupported width " + std::to_string(width) + " words");
      continue;
    }
    // The returned code is already shifted into bits 8 to 12 and carries no id bits, so it can be
    // fed straight to LayoutWidth.
    EXPECT_EQ(code & ~0x1F00, 0);
    EXPECT_EQ(LayoutWidth(static_cast<std::uint16_t>(code)), static_cast<int>(width));
    EXPECT_TRUE(msg.empty());
  }
  std::string msg;
  EXPECT_EQ(LengthCodeForWidth(11, &msg), -1);
  EXPECT_EQ(msg, "Unsupported width 11 words");
  // The message pointer may be left out. Width 6 gives code 14 and width 32 gives code 20,
  // matching the table above.
  EXPECT_EQ(LengthCodeForWidth(6), 14 << 8);
  EXPECT_EQ(LengthCodeForWidth(32), 20 << 8);
}

TEST(DescribeDevice, BuildsClassDirectionAndWidth) {
  // The low byte selects the class and direction text. Length codes 16 and 17 have no width, and
  // they still produce the class and direction followed by "unknown width".
  const struct { std::uint16_t word; const char* text; } cases[] = {
      {Word(2, 1), "Digital remote bus input 16 points"},
      {Word(0x33, 2), "Analog remote bus I/O 2 words"},
      {Word(8, 0), "Bus terminal no I/O"},
      {Word(0xE3, 1), "PCP Remote bus 1 PCP/16 points"},
      {Word(0xC2, 1), "PCP Local bus16 points"},
      {Word(0xC0, 1), "PCP Local bus 2 PCP/16 points"},
      {Word(0xD1, 2), "PCP Local bus 4 PCP/32 points"},
      {Word(0x11, 3), "Bus master output 48 points"},
      {Word(0x41, 18), "Analog local bus output 16 words"},
      {Word(0x93, 5), "Digital local bus I/O 80 points"},
      {Word(0x21, 16), "Digital remote bus output unknown width"},
      {Word(0x32, 17), "Analog remote bus input unknown width"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeDevice(c.word), c.text) << std::hex << c.word;
}

TEST(AreaName, NamesEveryRange) {
  // Usage is indexed by register minus one. Register 5 is marked written and reads as PLC IN,
  // register 6 is marked read and reads as PLC OUT, and unmarked register 1 falls back to PLC OUT.
  PlcUsage usage{};
  usage[4] = kPlcWritten;
  usage[5] = kPlcRead;
  // The boundaries under test are 1-512 PLC, 513-768 IBS IN, 769-1024 IBS OUT, 1025-2048 and
  // 8176-8188 Internal, and 2049-4548 MAP. Everything else, including 0 and 65535, is INVALID.
  const struct { unsigned reg; const char* name; } cases[] = {
      {0, "INVALID"},     {5, "PLC IN"},       {6, "PLC OUT"},     {1, "PLC OUT"},
      {512, "PLC OUT"},   {513, "IBS IN"},     {768, "IBS IN"},    {769, "IBS OUT"},
      {1024, "IBS OUT"},  {1025, "Internal"},  {2048, "Internal"}, {2049, "MAP"},
      {4548, "MAP"},      {4549, "INVALID"},   {8175, "INVALID"},  {8176, "Internal"},
      {8188, "Internal"}, {8189, "INVALID"},   {65535, "INVALID"}};
  for (const auto& c : cases)
    EXPECT_STREQ(AreaName(static_cast<std::uint16_t>(c.reg), usage), c.name) << c.reg;
}

}  // namespace
}  // namespace vantsw::config
