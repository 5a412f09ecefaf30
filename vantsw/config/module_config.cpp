/*
 * Converts the configuration record to and from its fixed little-endian image one 16-bit word at a
 * time at the header's offsets, so the result depends on neither host byte order nor struct
 * layout; also gives the default record and the clamped layout count.
 */
#include "vantsw/config/module_config.h"

#include <algorithm>

namespace vantsw::config {
namespace {

// Low byte first: 0x1234 is stored as 0x34 then 0x12.
void Put(ConfigImage& out, std::size_t off, std::uint16_t v) {
  out[off] = static_cast<std::uint8_t>(v & 0xFF);
  out[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t Get(const std::uint8_t* in, std::size_t off) {
  return static_cast<std::uint16_t>(in[off] | (in[off + 1] << 8));
}

}  // namespace

ConfigImage SerializeConfig(const ModuleConfig& cfg) {
  ConfigImage out{};
  Put(out, kOffLayoutCount, cfg.layoutCount);
  // The 256 layout words fill bytes 2..513, just before option word 1 at 514.
  for (int i = 0; i < kLayoutMax; ++i) Put(out, kOffLayout + 2 * i, cfg.layout[i]);
  Put(out, kOffOption1, cfg.option1);
  Put(out, kOffOption2, cfg.option2);
  Put(out, kOffOption3, cfg.option3);
  // All kMapMax entries are written, in use or not: the last starts at 520 + 10 × 499 = 5510 and
  // ends with byte 5520, the image's end.
  for (int i = 0; i < kMapMax; ++i) {
    const MapEntry& e = cfg.map[i];
    const std::size_t base = kOffMap + kMapEntryBytes * i;
    Put(out, base + 0, e.from);
    Put(out, base + 2, e.to);
    Put(out, base + 4, e.count);
    Put(out, base + 6, e.mask);
    Put(out, base + 8, e.rotate);
  }
  return out;
}

ModuleConfig DeserializeConfig(const std::uint8_t* in) {
  ModuleConfig cfg;
  cfg.layoutCount = Get(in, kOffLayoutCount);
  for (int i = 0; i < kLayoutMax; ++i) cfg.layout[i] = Get(in, kOffLayout + 2 * i);
  cfg.option1 = Get(in, kOffOption1);
  cfg.option2 = Get(in, kOffOption2);
  cfg.option3 = Get(in, kOffOption3);
  for (int i = 0; i < kMapMax; ++i) {
    MapEntry& e = cfg.map[i];
    const std::size_t base = kOffMap + kMapEntryBytes * i;
    e.from = Get(in, base + 0);
    e.to = Get(in, base + 2);
    e.count = Get(in, base + 4);
    e.mask = Get(in, base + 6);
    e.rotate = Get(in, base + 8);
  }
  return cfg;
}

ModuleConfig DefaultConfig() {
  ModuleConfig cfg;
  cfg.option3 = kDefaultOption3;
  return cfg;
}

int LayoutCount(const ModuleConfig& cfg) {
  // Example: a stored count of 300 gives 256.
  return std::min<int>(cfg.layoutCount, kLayoutMax);
}

}  // namespace vantsw::config
