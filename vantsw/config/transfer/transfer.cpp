#include "vantsw/config/transfer/transfer.h"

#include <algorithm>

#include "vantsw/config/map_table.h"

namespace vantsw::config {

namespace {

// Reads count registers into values, in blocks of at most 64. The buffer is
// expected to hold the old values: a reply with fewer values than asked
// leaves the rest of them alone rather than undefined.
bool ReadBlocks(LinkHandle* link, int first, int count, std::uint16_t* values) {
  for (int done = 0; done < count; done += kLayoutBlock) {
    const int n = std::min(kLayoutBlock, count - done);
    if (!LinkReadRegisters(link, first + done, n, values + done)) return false;
  }
  return true;
}

bool WriteBlocks(LinkHandle* link, int first, int count, const std::uint16_t* values) {
  for (int done = 0; done < count; done += kLayoutBlock) {
    const int n = std::min(kLayoutBlock, count - done);
    if (!LinkWriteRegisters(link, first + done, n, values + done)) return false;
  }
  return true;
}

bool EndsMap(const MapEntry& e) { return e.from == 0 || e.to == 0 || e.count == 0; }

void ToWords(const MapEntry& e, std::uint16_t w[5]) {
  w[0] = e.from;
  w[1] = e.to;
  w[2] = e.count;
  w[3] = e.mask;
  w[4] = e.rotate;
}

MapEntry FromWords(const std::uint16_t w[5]) { return {w[0], w[1], w[2], w[3], w[4]}; }

}  // namespace

bool FetchConfig(LinkHandle* link, ModuleConfig& cfg) {
  ModuleConfig got = cfg;  // committed only when everything came

  std::uint16_t options[3] = {got.option1, got.option2, got.option3};
  if (!LinkReadRegisters(link, kRegOptions, 3, options)) return false;
  got.option1 = options[0];
  got.option2 = options[1];
  got.option3 = options[2];

  std::uint16_t count = got.layoutCount;
  if (!LinkReadRegisters(link, kRegLayoutCount, 1, &count)) return false;
  got.layoutCount = std::min<std::uint16_t>(count, kLayoutMax);
  if (!ReadBlocks(link, kRegLayout, got.layoutCount, got.layout.data())) return false;

  for (int i = 0; i < kMapMax; ++i) {
    std::uint16_t w[5];
    ToWords(got.map[i], w);
    if (!LinkReadRegisters(link, MapEntryRegister(i + 1), 5, w)) return false;
    got.map[i] = FromWords(w);
    if (EndsMap(got.map[i])) {
      std::fill(got.map.begin() + i + 1, got.map.end(), MapEntry{});
      break;
    }
  }
  cfg = got;
  return true;
}

bool SendConfig(LinkHandle* link, ModuleConfig& cfg) {
  const std::uint16_t options[3] = {cfg.option1, cfg.option2, cfg.option3};
  if (!LinkWriteRegisters(link, kRegOptions, 3, options)) return false;

  // Never more entries than the record holds, and the module gets the same
  // count as the entries it is sent.
  const std::uint16_t count = static_cast<std::uint16_t>(LayoutCount(cfg));
  if (!LinkWriteRegisters(link, kRegLayoutCount, 1, &count)) return false;
  if (!WriteBlocks(link, kRegLayout, count, cfg.layout.data())) return false;

  for (int i = 0; i < kMapMax; ++i) {
    std::uint16_t w[5];
    ToWords(cfg.map[i], w);
    if (!LinkWriteRegisters(link, MapEntryRegister(i + 1), 5, w)) return false;
    if (EndsMap(cfg.map[i])) {
      if (i + 1 < kMapMax) {
        cfg.map[i + 1] = MapEntry{};
        const std::uint16_t zero[5] = {};
        if (!LinkWriteRegisters(link, MapEntryRegister(i + 2), 5, zero)) return false;
      }
      break;
    }
  }
  return true;
}

bool ReadActualLayout(LinkHandle* link, LayoutTable& layout, int& count) {
  std::uint16_t n = 0;
  if (!LinkReadRegisters(link, kRegActualCount, 1, &n)) return false;
  n = std::min<std::uint16_t>(n, kLayoutMax);
  LayoutTable got = layout;
  if (!ReadBlocks(link, kRegActualLayout, n, got.data())) return false;
  layout = got;
  count = n;
  return true;
}

}  // namespace vantsw::config
