/*
 * Builds the ordered register writes of a configuration send, checks a single write against what
 * its link type can carry, and names what a prefix of the plan delivered. PlanSend sizes each
 * write for the link, shrinking layout blocks on a gateway until the command text fits. WriteFits
 * is run on every planned write before any goes out, and WrittenParts turns the number of writes
 * that succeeded into text for the operator.
 */
#include "vantsw/config/transfer/send_plan.h"

#include <algorithm>

#include "vantsw/comm/gateway/gateway_commands.h"
#include "vantsw/comm/gateway/gateway_requests.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/modbus/modbus_request.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/transfer.h"

namespace vantsw::config {
namespace {

constexpr int kMaxCount = 128;
constexpr long kLastSyMaxRegister = 16384;

// A gateway write goes out as one command text; it fits when the text from WriteCommand is no
// longer than the data area.
bool GatewayLineFits(int first, int count, const std::uint16_t* values) {
  return WriteCommand(first, count, values).size() <= kDataAreaSize;
}

bool EndsMap(const MapEntry& e) { return e.from == 0 || e.to == 0 || e.count == 0; }

std::vector<std::uint16_t> Words(const MapEntry& e) { return {e.from, e.to, e.count, e.mask, e.rotate}; }

std::string Range(const char* what, int lo, int hi) {
  std::string text = std::string(what) + " " + std::to_string(lo);
  if (hi != lo) {
    // Appended piece by piece: gcc 12 misreads "-" + to_string() as an
    // overlapping copy.
    text += '-';
    text += std::to_string(hi);
  }
  return text;
}

}  // namespace

std::vector<SendWrite> PlanSend(const LinkHandle* link, ModuleConfig& cfg) {
  std::vector<SendWrite> plan;
  plan.push_back({SendWrite::kOptions, 0, 0, kRegOptions, {cfg.option1, cfg.option2, cfg.option3}});
  // Never more entries than the record holds, and the module gets the same
  // count as the entries it is sent.
  const int count = LayoutCount(cfg);
  plan.push_back({SendWrite::kLayoutCount, 0, 0, kRegLayoutCount, {static_cast<std::uint16_t>(count)}});
  const bool gateway = link != nullptr && link->link_type == kLinkGateway;
  // Example: 150 entries on a non-gateway link give blocks 1-64, 65-128 and 129-150 at kRegLayout,
  // kRegLayout + 64 and kRegLayout + 128; a count of 0 gives no layout write at all.
  for (int done = 0; done < count;) {
    int n = std::min(kLayoutBlock, count - done);
    const std::uint16_t* values = cfg.layout.data() + done;
    // Large codes print as ten digits on a gateway's line.
    while (gateway && n > 1 && !GatewayLineFits(kRegLayout + done, n, values)) --n;
    plan.push_back({SendWrite::kLayout, done + 1, done + n, kRegLayout + done,
                    std::vector<std::uint16_t>(values, values + n)});
    done += n;
  }
  for (int i = 0; i < kMapMax; ++i) {
    const int entry = i + 1;
    if (!EndsMap(cfg.map[i])) {
      plan.push_back({SendWrite::kMap, entry, entry, static_cast<int>(MapEntryRegister(entry)), Words(cfg.map[i])});
      continue;
    }
    plan.push_back({SendWrite::kMapEnd, entry, entry, static_cast<int>(MapEntryRegister(entry)), Words(cfg.map[i])});
    // A second ending entry, so that the module never takes an old entry
    // behind the new end for part of the map.
    if (entry < kMapMax) {
      // entry is the 0-based index of the entry after the ending one, so this clears exactly the
      // next entry.
      cfg.map[entry] = MapEntry{};
      plan.push_back({SendWrite::kMapEnd, entry + 1, entry + 1, static_cast<int>(MapEntryRegister(entry + 1)),
                      Words(MapEntry{})});
    }
    // Entries after the end are not sent; a map with no ending entry sends all kMapMax entries.
    break;
  }
  return plan;
}

bool WriteFits(const LinkHandle* link, int first, int count, const std::uint16_t* values, std::string* why) {
  if (!LinkValid(link)) {
    *why = LinkLastError(link);
    return false;
  }
  if (count < 1 || count > kMaxCount) {
    *why = "Illegal write count";
    return false;
  }
  // Computed in long so that first + count cannot overflow int.
  const long last = static_cast<long>(first) + count - 1;
  switch (link->link_type) {
    case kLinkGateway:
      if (last > kGatewayLastRegister) {
        *why = "Gateway can't write status portion";
        return false;
      }
      if (!GatewayLineFits(first, count, values)) {
        *why = "Gateway write of " + std::to_string(count) + " registers too long for one command";
        return false;
      }
      return true;
    case kLinkModbusRtu:
    case kLinkModbusAscii:
    case kLinkModbusTcp: {
      std::uint8_t pdu[kDataAreaSize];
      // ASCII carries the address in the data area, one byte less room.
      const std::size_t room = link->link_type == kLinkModbusAscii ? kDataAreaSize - 1 : kDataAreaSize;
      ModbusRequest r;
      r.function = kModbusWriteMultiple;
      r.first = first;
      r.count = count;
      r.values = values;
      // A zero length from BuildModbusPdu means the request did not fit into room bytes.
      if (BuildModbusPdu(r, pdu, room) == 0) {
        *why = "Modbus write of " + std::to_string(count) + " registers too large for one request";
        return false;
      }
      return true;
    }
    default:
      if (first < 1 || last > kLastSyMaxRegister) {
        *why = "Illegal write register";
        return false;
      }
      return true;
  }
}

std::string WrittenParts(const std::vector<SendWrite>& plan, std::size_t done) {
  done = std::min(done, plan.size());
  std::vector<std::string> parts;
  int layout_lo = 0, layout_hi = 0, map_lo = 0, map_hi = 0;
  bool map_end = false;
  for (std::size_t i = 0; i < done; ++i) {
    const SendWrite& w = plan[i];
    switch (w.part) {
      case SendWrite::kOptions: parts.push_back("options"); break;
      case SendWrite::kLayoutCount: parts.push_back("layout count"); break;
      case SendWrite::kLayout:
        // Layout and map writes are planned in ascending order, so the first lo and the last hi
        // span all that was written; 0 means none yet, since entries count from 1.
        if (layout_lo == 0) layout_lo = w.lo;
        layout_hi = w.hi;
        break;
      case SendWrite::kMap:
        if (map_lo == 0) map_lo = w.lo;
        map_hi = w.hi;
        break;
      case SendWrite::kMapEnd: map_end = true; break;
    }
  }
  if (layout_lo) parts.push_back(Range("layout", layout_lo, layout_hi));
  if (map_lo) parts.push_back(Range("map", map_lo, map_hi));
  if (map_end) parts.push_back("map end");
  std::string text;
  // Joins with ", " only between parts; e.g. options, count and layout writes 1-64 and 65-100 give
  // "options, layout count, layout 1-100".
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

}  // namespace vantsw::config
