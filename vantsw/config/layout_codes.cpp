/*
 * Converts between a layout word and what the editors show. Bits 8..12 hold a length code that
 * maps to a width in words, the low byte is the device ID that DescribeDevice turns into text, and
 * bits 13..14 hold the disable setting. LengthCodeForWidth inverts LayoutWidth's table, so a width
 * written with it reads back unchanged. AreaName labels a register number by range, using the PLC
 * usage only for 1..512.
 */
#include "vantsw/config/layout_codes.h"

#include <cstdio>

namespace vantsw::config {

int LayoutWidth(std::uint16_t word) {
  static const int kWidth[32] = {0,  1,  2,  3,  4,  5,  8,  9,  -1, -1, -1, -1, -1, -1, 6,  7,
                                 -1, -1, 16, 24, 32, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1};
  // Example: word 0x1300 has code 19 and width 24; -1 marks codes with no width.
  return kWidth[(word >> 8) & 0x1F];
}

int LayoutWidthOrZero(std::uint16_t word) {
  const int w = LayoutWidth(word);
  return w < 0 ? 0 : w;
}

int LengthCodeForWidth(unsigned width, std::string* message) {
  int code = -1;
  switch (width) {
    case 0: case 1: case 2: case 3: case 4: case 5: code = static_cast<int>(width); break;
    case 6: code = 14; break;
    case 7: code = 15; break;
    case 8: code = 6; break;
    case 9: code = 7; break;
    case 10: code = 21; break;
    case 12: code = 22; break;
    case 14: code = 23; break;
    case 16: code = 18; break;
    case 24: code = 19; break;
    case 32: code = 20; break;
    default: break;
  }
  if (code < 0) {
    if (message) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Unsupported width %u words", width);
      *message = buf;
    }
    return -1;
  }
  // The code comes back already in bits 8..12, ready to OR into a word: width 10 gives 21 << 8 =
  // 0x1500.
  return code << 8;
}

std::string DescribeDevice(std::uint16_t word) {
  const unsigned id = word & 0xFF;
  bool inWords = false;
  std::string text;
  switch (id & 0xF0) {
    case 0x00: case 0x20: text = "Digital remote bus"; break;
    case 0x10: text = "Bus master"; break;
    case 0x30: text = "Analog remote bus"; inWords = true; break;
    case 0x40: case 0x50: case 0x60: case 0x70: text = "Analog local bus"; inWords = true; break;
    case 0x80: case 0x90: case 0xA0: case 0xB0: text = "Digital local bus"; break;
    case 0xC0: case 0xD0: text = "PCP Local bus"; break;
    default: text = "PCP Remote bus"; break;
  }
  const unsigned dir = id & 3;
  // Below 0xC0 the low two bits give the direction, and 0 replaces the whole text with Bus
  // terminal; from 0xC0 up they pick a PCP count.
  if ((id & 0xC0) != 0xC0) {
    static const char* const kDir[4] = {nullptr, " output ", " input ", " I/O "};
    if (dir == 0)
      text = "Bus terminal ";
    else
      text += kDir[dir];
  } else {
    static const char* const kPcp[4] = {" 2 PCP/", " 4 PCP/", "", " 1 PCP/"};
    text += kPcp[dir];
  }
  const int width = LayoutWidth(word);
  char buf[32];
  if (width < 0)
    text += "unknown width";
  else if (width == 0)
    text += "no I/O";
  else if (inWords)
    std::snprintf(buf, sizeof buf, "%d words", width), text += buf;
  else
    std::snprintf(buf, sizeof buf, "%d points", width * 16), text += buf;
  return text;
}

const char* AreaName(std::uint16_t r, const PlcUsage& usage) {
  if (r == 0) return "INVALID";
  // Registers 1..512 marked kPlcWritten read as PLC IN, the rest as PLC OUT.
  if (r <= 512) return usage[r - 1] == kPlcWritten ? "PLC IN" : "PLC OUT";
  if (r <= 768) return "IBS IN";
  if (r <= 1024) return "IBS OUT";
  if (r <= 2048) return "Internal";
  if (r <= 4548) return "MAP";
  if (r < 8176) return "INVALID";
  if (r <= 8188) return "Internal";
  return "INVALID";
}

const char* DisableText(std::uint16_t word) {
  static const char* const kText[4] = {"NONE  ", "LOCAL ", "REMOTE", "BOTH  "};
  return kText[(word >> 13) & 3];
}

}  // namespace vantsw::config
