#include "vantsw/config/transfer/transfer.h"

#include <algorithm>

#include "vantsw/comm/link_handle.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/send_plan.h"

namespace vantsw::config {

namespace {

// A gateway answers a read with one line of decimal numbers, cut at the
// size of a message buffer: up to five digits and a separator each.
constexpr int kGatewayMostPerLine = static_cast<int>(kDataAreaSize / 6);

// Reads count registers into values, in blocks of at most 64 (fewer on a
// gateway, whose reply line would not hold 64 large values). The buffer is
// expected to hold the old values: a reply with fewer values than asked
// leaves the rest of them alone rather than undefined.
bool ReadBlocks(LinkHandle* link, int first, int count, std::uint16_t* values) {
  const bool gateway = LinkValid(link) && link->link_type == kLinkGateway;
  const int block = gateway ? std::min(kLayoutBlock, kGatewayMostPerLine) : kLayoutBlock;
  for (int done = 0; done < count; done += block) {
    const int n = std::min(block, count - done);
    if (!LinkReadRegisters(link, first + done, n, values + done)) return false;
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

std::string SendReport::PartlyText() const { return "Partly sent: " + written + " written"; }

bool SendConfig(LinkHandle* link, ModuleConfig& cfg, SendReport* report) {
  SendReport ignored;
  SendReport& r = report ? *report : ignored;
  r = SendReport{};
  ModuleConfig planned = cfg;
  const std::vector<SendWrite> plan = PlanSend(link, planned);
  for (const SendWrite& w : plan) {
    std::string why;
    if (!WriteFits(link, w.first, static_cast<int>(w.values.size()), w.values.data(), &why)) {
      r.error = "Not sent: " + why;
      return false;
    }
  }
  cfg = planned;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const SendWrite& w = plan[i];
    if (!LinkWriteRegisters(link, w.first, static_cast<int>(w.values.size()), w.values.data())) {
      r.error = LinkLastError(link);
      r.written = WrittenParts(plan, i);
      return false;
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
