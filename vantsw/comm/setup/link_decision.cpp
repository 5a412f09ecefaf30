/*
 * Decides, without a screen, how edits to a setup record affect the link: whether it must be
 * reopened, how a change of connection type fixes the route, how the type chooser steps, and what
 * route the link layer gets. Route word 0 is the drop count and words 1 onward are the drops;
 * loops over the drops cap the count at eight.
 */
#include "vantsw/comm/setup/link_decision.h"

#include <algorithm>
#include <cstring>

#include "vantsw/comm/link.h"

namespace {

constexpr uint16_t kMaxDrops = 8;

// A hand-edited record may hold any count; the cap keeps indexing within route[1..8].
uint16_t DropCount(const SetupRecord& r) { return std::min(r.route[0], kMaxDrops); }

bool SameText(const char* a, const char* b, size_t size) {
  size_t la = strnlen(a, size), lb = strnlen(b, size);
  return la == lb && std::memcmp(a, b, la) == 0;
}

}  // namespace

bool LinkNeedsReopen(const SetupRecord& before, const SetupRecord& after) {
  if (before.connection_type != after.connection_type || before.link_port != after.link_port ||
      before.reserved4 != after.reserved4 || before.tcp_port != after.tcp_port ||
      !SameText(before.host, after.host, sizeof after.host) ||
      before.route[0] != after.route[0])
    return true;
  // The counts are equal by now, so only drops in use are compared; stale words beyond the count
  // never force a reopen.
  for (uint16_t i = 1; i <= DropCount(after); ++i)
    if (before.route[i] != after.route[i]) return true;
  return false;
}

void AdjustRouteForType(SetupRecord& record, uint16_t new_type) {
  bool modbus = new_type == kConnModbusRtu || new_type == kConnModbusAscii ||
                new_type == kConnModbusTcp;
  bool symax = new_type == kConnSyMax || new_type == kConnNetToNet || new_type == kConnGateway;
  // A Modbus link needs one drop, so an empty route becomes count 1 with drop 255; Sy/Max with no
  // route switched to Modbus RTU gives {1, 255}.
  if (modbus && record.route[0] == 0) {
    record.route[0] = 1;
    record.route[1] = 255;
  } else if (symax && record.route[1] == 255) {
    // Only the count is cleared; the 255 stays in route[1] unused.
    record.route[0] = 0;
  }
  record.connection_type = new_type;
}

uint16_t NextConnectionType(uint16_t type) {
  // The last type and any type outside the range restart at kConnSyMax.
  return type >= kConnModbusTcp || type < kConnSyMax ? kConnSyMax : type + 1;
}

uint16_t PreviousConnectionType(uint16_t type) {
  return type <= kConnSyMax || type > kConnModbusTcp ? kConnModbusTcp : type - 1;
}

LinkRoute RouteOf(const SetupRecord& record) {
  LinkRoute route;
  route.count = DropCount(record);
  // All eight slots are copied whatever the count; only the count says how many are in use.
  for (int i = 0; i < kMaxDrops; ++i) route.drops[i] = record.route[i + 1];
  return route;
}
