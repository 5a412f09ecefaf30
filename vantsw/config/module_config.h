#pragma once
// The module configuration record: the intended ring layout, the I/O map and
// the three option words. Held in host order in memory; the 5520-byte
// little-endian image (file body and register image) is produced only by
// SerializeConfig/DeserializeConfig, so the struct's padding and the host's
// byte order never leak into files.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantsw::config {

inline constexpr int kLayoutMax = 256;
inline constexpr int kMapMax = 500;
inline constexpr std::size_t kConfigBytes = 5520;

// Byte offsets of the record image.
inline constexpr std::size_t kOffLayoutCount = 0;
inline constexpr std::size_t kOffLayout = 2;      // entry n at 2n
inline constexpr std::size_t kOffOption1 = 514;
inline constexpr std::size_t kOffOption2 = 516;
inline constexpr std::size_t kOffOption3 = 518;
inline constexpr std::size_t kOffMap = 520;       // entry n at 520 + 10(n-1)
inline constexpr std::size_t kMapEntryBytes = 10;

// Option word 3 of a fresh record: 9600 baud, parity EVEN, error check BCC.
inline constexpr std::uint16_t kDefaultOption3 = 13;

struct MapEntry {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  std::uint16_t count = 0;
  std::uint16_t mask = 0;    // bit set: that bit is not copied
  std::uint16_t rotate = 0;  // only the low four bits mean anything

  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};

using MapTable = std::array<MapEntry, kMapMax>;
using LayoutTable = std::array<std::uint16_t, kLayoutMax>;  // [0] is entry 1

struct ModuleConfig {
  std::uint16_t layoutCount = 0;
  LayoutTable layout{};
  std::uint16_t option1 = 0;
  std::uint16_t option2 = 0;
  std::uint16_t option3 = 0;
  MapTable map{};

  friend bool operator==(const ModuleConfig&, const ModuleConfig&) = default;
};

using ConfigImage = std::array<std::uint8_t, kConfigBytes>;

ConfigImage SerializeConfig(const ModuleConfig& cfg);
ModuleConfig DeserializeConfig(const std::uint8_t* bytes);  // kConfigBytes bytes

// A record with every field zero except option word 3.
ModuleConfig DefaultConfig();

// The layout count as the rest of the program may use it: a count above 256
// read from a file or a module is held to 256 so no table is overrun.
int LayoutCount(const ModuleConfig& cfg);

}  // namespace vantsw::config
