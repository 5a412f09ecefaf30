#pragma once
// Texts of the option words, shared by the configuration screen and the
// printout so both always say the same thing.

#include <cstdint>

namespace vantsw::config {

const char* YesNo(bool yes);                 // "YES" / "NO "
const char* InputsText(std::uint16_t option1);   // "CLEAR" / "FREEZE"
const char* BaudText(std::uint16_t option3);     // five characters
const char* ParityText(std::uint16_t option3);   // "EVEN" / "NONE"
const char* ErrorCheckText(std::uint16_t option3);  // "BCC" / "CRC"

// Option word 1 bits.
inline constexpr std::uint16_t kOptDisableOutputs = 1 << 0;
inline constexpr std::uint16_t kOptAutoReconfigure = 1 << 1;
inline constexpr std::uint16_t kOptRestoreConfig = 1 << 2;
inline constexpr std::uint16_t kOptRunWithErrors = 1 << 3;
inline constexpr std::uint16_t kOptFreezeInputs = 1 << 4;
inline constexpr std::uint16_t kOptNoAutoRestart = 1 << 5;  // inverted: 0 is YES
inline constexpr std::uint16_t kOptNoStopPlc = 1 << 6;      // inverted: 0 is YES

// Option word 3 bits.
inline constexpr std::uint16_t kOptBaudMask = 0x000F;
inline constexpr std::uint16_t kOptParityNone = 1 << 8;
inline constexpr std::uint16_t kOptCrc = 1 << 9;

}  // namespace vantsw::config
