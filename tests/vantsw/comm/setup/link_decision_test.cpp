/*
 * Tests the setup-record rules behind a link. They cover which edits force the link to be
 * reopened, how the route follows the connection type, the cyclic order of the six types and the
 * clamping of the route count. Each rule is a function of SetupRecord values, so the tests build
 * records directly and compare the results.
 */
#include "vantsw/comm/setup/link_decision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "vantsw/comm/link.h"

namespace {

TEST(LinkDecision, OnlyFieldsThatIdentifyTheLinkReopenIt) {
  // route[0] is the drop count, so base routes over two drops, 5 and 12, and route[3] lies beyond
  // it.
  SetupRecord base;
  base.route[0] = 2;
  base.route[1] = 5;
  base.route[2] = 12;
  struct Case {
    const char* what;
    std::function<void(SetupRecord&)> change;
    bool reopen;
  };
  const Case cases[] = {
      {"baud", [](SetupRecord& r) { r.baud = 15; }, false},
      {"parity", [](SetupRecord& r) { r.parity = 0; }, false},
      {"timeout", [](SetupRecord& r) { r.timeout = 100; }, false},
      {"error check", [](SetupRecord& r) { r.error_check = 1; }, false},
      {"reserved 34", [](SetupRecord& r) { r.reserved34 = 9; }, false},
      {"drop beyond the count", [](SetupRecord& r) { r.route[3] = 7; }, false},
      {"route drop", [](SetupRecord& r) { r.route[2] = 13; }, true},
      {"route count", [](SetupRecord& r) { r.route[0] = 1; }, true},
      {"type", [](SetupRecord& r) { r.connection_type = kConnNetToNet; }, true},
      {"port", [](SetupRecord& r) { r.link_port = 1; }, true},
      {"reserved 4", [](SetupRecord& r) { r.reserved4 = 1; }, true},
      {"host", [](SetupRecord& r) { std::strcpy(r.host, "10.0.0.2"); }, true},
      {"tcp port", [](SetupRecord& r) { r.tcp_port = 5020; }, true},
  };
  for (const Case& c : cases) {
    SetupRecord after = base;
    c.change(after);
    // Each case changes one field of a copy of base, so any change in the answer comes from that
    // field alone.
    EXPECT_EQ(LinkNeedsReopen(base, after), c.reopen) << c.what;
  }
  // Bytes after the host's end are not part of the host.
  SetupRecord a = base, b = base;
  std::strcpy(a.host, "plc");
  std::strcpy(b.host, "plc");
  // After strcpy of "plc" the terminator sits at host[3], so the byte at host[10] lies past the
  // host's end.
  b.host[10] = 'x';
  EXPECT_FALSE(LinkNeedsReopen(a, b));
}

TEST(LinkDecision, ModbusGetsDrop255AndSyMaxLosesItAgain) {
  SetupRecord r;
  // A default record gets a one-drop route to 255 here, as the checks below require.
  AdjustRouteForType(r, kConnModbusRtu);
  EXPECT_EQ(r.connection_type, kConnModbusRtu);
  EXPECT_EQ(r.route[0], 1);
  EXPECT_EQ(r.route[1], 255);
  AdjustRouteForType(r, kConnModbusAscii);  // a route is there: kept
  EXPECT_EQ(r.route[0], 1);
  // Switching to SyMax empties the route count again.
  AdjustRouteForType(r, kConnSyMax);
  EXPECT_EQ(r.route[0], 0);

  SetupRecord routed;
  routed.route[0] = 2;
  routed.route[1] = 3;
  // A two-drop route set by hand survives both a Modbus TCP and a gateway type.
  AdjustRouteForType(routed, kConnModbusTcp);
  AdjustRouteForType(routed, kConnGateway);
  EXPECT_EQ(routed.route[0], 2);
  EXPECT_EQ(routed.route[1], 3);
}

TEST(LinkDecision, TypeChooserCyclesOverTheSixTypes) {
  EXPECT_EQ(NextConnectionType(kConnModbusTcp), kConnSyMax);
  // kConnNone enters the cycle at its first type going forward and at its last going back.
  EXPECT_EQ(NextConnectionType(kConnNone), kConnSyMax);
  EXPECT_EQ(NextConnectionType(kConnGateway), kConnModbusRtu);
  EXPECT_EQ(PreviousConnectionType(kConnSyMax), kConnModbusTcp);
  EXPECT_EQ(PreviousConnectionType(kConnNone), kConnModbusTcp);
  EXPECT_EQ(PreviousConnectionType(kConnModbusRtu), kConnGateway);
}

TEST(LinkDecision, RouteCountIsCutToEightDrops) {
  SetupRecord r;
  r.route[0] = 40;  // a damaged file
  r.route[8] = 9;
  // RouteOf clamps the count of 40 to 8. drops[0] is route[1], so drops[7] is route[8], the last
  // drop kept.
  LinkRoute route = RouteOf(r);
  EXPECT_EQ(route.count, 8);
  EXPECT_EQ(route.drops[7], 9);
}

}  // namespace
