#pragma once
// Meaning of the words of the configuration: device widths, length codes,
// device descriptions and the names of register areas.

#include <cstdint>
#include <string>

#include "vantsw/config/map_table.h"

namespace vantsw::config {

// Data words of a layout word (0 to 32), or -1 for a length code that has no
// width.
int LayoutWidth(std::uint16_t layoutWord);

// Width of a layout word as used for bus word offsets: a length code without
// a width occupies no known words, so it counts as 0 rather than -1.
int LayoutWidthOrZero(std::uint16_t layoutWord);

// Length code of a width, already shifted into bits 8-12; -1 when the width
// has none, with "Unsupported width %u words" in *message (if given).
int LengthCodeForWidth(unsigned width, std::string* message = nullptr);

// One-line description of a device, e.g. "Digital remote bus input 16 points".
std::string DescribeDevice(std::uint16_t layoutWord);

// "PLC IN", "IBS OUT", "MAP", ... for a register number; the usage table
// must have been rebuilt from the current map.
const char* AreaName(std::uint16_t reg, const PlcUsage& usage);

inline constexpr std::uint16_t kLayoutIdMask = 0x00FF;
inline constexpr std::uint16_t kLayoutLengthMask = 0x1F00;
inline constexpr std::uint16_t kLayoutDisableMask = 0x6000;
inline constexpr std::uint16_t kLayoutUnusedBit = 0x8000;

// "NONE  ", "LOCAL ", "REMOTE", "BOTH  " for bits 13-14.
const char* DisableText(std::uint16_t layoutWord);

}  // namespace vantsw::config
