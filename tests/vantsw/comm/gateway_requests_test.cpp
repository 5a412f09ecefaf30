// Gateway reads and writes against a scripted gateway on the caller's
// thread: the route exchange, every reply the link must refuse, and that
// the link stays usable after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_peer.h"
#include "machine_link.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_failure.h"
#include "vantsw/comm/link/link_state.h"

namespace {

using Commands = std::vector<std::string>;

class GatewayRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.h->link_type = kLinkGateway;
    link.h->framing_mode = FramingMode::kLine;
    link.h->gateway.ForgetRoute();
    link.h->route = LinkRoute{2, {3, 10}};
    link.h->reply_timeout = 20;
    peer.script = GatewayPeer::Good;
  }
  std::string Error() const { return LinkLastError(link.h); }
  // A good read: the link is usable.
  void ExpectUsable() {
    peer.script = GatewayPeer::Good;
    uint16_t v[2] = {};
    EXPECT_EQ(LinkReadRegisters(link.h, 40, 2, v), 2) << Error();
    EXPECT_EQ(v[1], 41);
  }
  MachineLink link;
  GatewayPeer peer{link.h};
  uint16_t v[128] = {};
};

TEST_F(GatewayRequestTest, RouteGoesOutOnceBeforeTheFirstCommand) {
  EXPECT_EQ(LinkReadRegisters(link.h, 100, 3, v), 3) << Error();
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[2], 102);
  const uint16_t w[] = {1, 0xFFFF};
  EXPECT_EQ(LinkWriteRegisters(link.h, 5, 2, w), 2) << Error();
  EXPECT_EQ(peer.commands, (Commands{"A 3 10\r", "R 100 3\r", "W 5 1 4294967295\r"}));
  // A new route is sent again; an empty one as a bare A.
  link.h->route = LinkRoute{};
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, v), 1) << Error();
  EXPECT_EQ(peer.commands.at(3), "A\r");
  EXPECT_EQ(PoolSize(), 3);  // every buffer back
}

TEST_F(GatewayRequestTest, RouteExchangeWaitsForTheAcknowledgement) {
  peer.script = [](const std::string& c) { return c[0] == 'A' ? "busy\r\r\n" : GatewayPeer::Good(c); };
  EXPECT_EQ(LinkReadRegisters(link.h, 7, 1, v), 1) << Error();
  EXPECT_EQ(v[0], 7);
}

TEST_F(GatewayRequestTest, StatusPortionIsRefusedWithoutSending) {
  EXPECT_EQ(LinkReadRegisters(link.h, 8190, 4, v), 0);
  EXPECT_EQ(Error(), "Gateway can't read status portion");
  EXPECT_EQ(LinkWriteRegisters(link.h, 8192, 2, v), 0);
  EXPECT_EQ(Error(), "Gateway can't write status portion");
  EXPECT_TRUE(peer.commands.empty());
  EXPECT_EQ(LinkReadRegisters(link.h, 8190, 3, v), 3) << Error();  // up to 8192 is fine
}

TEST_F(GatewayRequestTest, ReadRepliesThatFail) {
  struct Case {
    const char* reply;
    int count;
    const char* text;
  } cases[] = {
      {"1,2,3\r", 4, "Read reply too short"},
      {"ERR 3\r", 1, "Read reply too short"},   // an error line carries no numbers
      {" 1 2\r", 2, "Read reply too short"},
      {"-1\r", 1, "Read reply too short"},
      {nullptr, 1, "No reply to R command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "(silence)");
    peer.script = [&](const std::string& cmd) { return cmd[0] == 'R' ? (c.reply ? c.reply : "") : "\r"; };
    peer.commands.clear();
    EXPECT_EQ(LinkReadRegisters(link.h, 10, c.count, v), 0);
    EXPECT_EQ(Error(), c.text);
    EXPECT_EQ(LinkLastFailure(link.h), c.reply ? LinkFailure::kBadReply : LinkFailure::kTimeout);
    ExpectUsable();
  }
  peer.script = [](const std::string& cmd) { return cmd[0] == 'R' ? "1,2,3\r" : "\r"; };
  EXPECT_EQ(LinkReadRegisters(link.h, 10, 3, v), 3);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 3), (std::vector<uint16_t>{1, 2, 3}));
}

TEST_F(GatewayRequestTest, AfterNoReplyTheRouteIsSentAgain) {
  ExpectUsable();
  for (const char silent_to : {'R', 'A', 'W'}) {
    SCOPED_TRACE(silent_to);
    peer.script = [&](const std::string& c) { return c[0] == silent_to ? "" : GatewayPeer::Good(c); };
    if (silent_to == 'A') link.h->gateway.ForgetRoute();
    peer.commands.clear();
    const bool ok = silent_to == 'W' ? LinkWriteRegisters(link.h, 1, 1, v) : LinkReadRegisters(link.h, 1, 1, v);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Error(), silent_to == 'A'   ? "No valid reply to A command"
                       : silent_to == 'R' ? "No reply to R command"
                                          : "No valid reply to W command");
    peer.commands.clear();
    ExpectUsable();
    EXPECT_EQ(peer.commands, (Commands{"A 3 10\r", "R 40 2\r"}));
  }
}

TEST_F(GatewayRequestTest, WriteTakesOnlyABareCarriageReturn) {
  // An error line, then the acknowledgement: a success, but the route is
  // told again next time.
  peer.script = [](const std::string& c) { return c[0] == 'W' ? "ERR 9\r\r" : "\r"; };
  EXPECT_EQ(LinkWriteRegisters(link.h, 1, 1, v), 1) << Error();
  peer.commands.clear();
  ExpectUsable();
  EXPECT_EQ(peer.commands.front(), "A 3 10\r");
}

// A write succeeds only on the gateway's acknowledgement of that write: not
// on one left over from the route command or from before the request.
TEST_F(GatewayRequestTest, WriteRepliesTable) {
  struct Case {
    const char* name;
    const char* before;  // a line already received when the write starts
    const char* to_a;    // the answer to the route command
    const char* to_w;    // the answer to the write
    int result;
  } cases[] = {
      {"acknowledgement", "", "\r\n", "\r\n", 1},
      {"the command echoed, then the acknowledgement", "", "\r", "W 5 7\r\r", 1},
      {"error line", "", "\r", "ERROR 17\r\n", 0},
      {"read reply", "", "\r", "7\r", 0},
      {"line feed alone", "", "\r", "\n", 0},
      {"silence", "", "\r", "", 0},
      {"route acknowledged twice, write silent", "", "\r\r", "", 0},
      {"route acknowledged twice with line feeds, write silent", "", "\r\n\r\n", "", 0},
      {"acknowledgement waiting from before, write silent", "\r", "\r", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.h->gateway.ForgetRoute();
    {
      std::lock_guard<std::mutex> g(link.h->lock);
      link.h->reply_expected = 1;
      for (char ch : std::string(c.before)) ReceiveChar(*link.h, static_cast<uint8_t>(ch));
      link.h->reply_expected = 0;
    }
    peer.script = [&](const std::string& cmd) { return std::string(cmd[0] == 'A' ? c.to_a : c.to_w); };
    peer.commands.clear();
    const uint16_t w[1] = {7};
    EXPECT_EQ(LinkWriteRegisters(link.h, 5, 1, w), c.result);
    if (!c.result) {
      EXPECT_EQ(Error(), "No valid reply to W command");
    }
    EXPECT_EQ(peer.commands, (Commands{"A 3 10\r", "W 5 7\r"}));
    ExpectUsable();
    EXPECT_EQ(PoolSize(), 3);
  }
}

TEST_F(GatewayRequestTest, ChatteringGatewayEndsWithinTheTimeout) {
  peer.script = nullptr;
  peer.every_step = "noise\r";  // a line at every step, never the acknowledgement
  EXPECT_EQ(LinkWriteRegisters(link.h, 1, 1, v), 0);
  EXPECT_EQ(Error(), "No valid reply to A command");
  peer.script = [](const std::string& c) { return c[0] == 'A' ? "\r" : ""; };
  EXPECT_EQ(LinkWriteRegisters(link.h, 1, 1, v), 0);
  EXPECT_EQ(Error(), "No valid reply to W command");
  peer.every_step.clear();
  ExpectUsable();
}

TEST_F(GatewayRequestTest, WriteThatDoesNotFitOneCommandIsRefused) {
  uint16_t big[128];
  for (auto& x : big) x = 0xFFFF;  // ten digits each
  EXPECT_EQ(LinkWriteRegisters(link.h, 1, 24, big), 0);
  EXPECT_EQ(Error(), "Gateway write of 24 registers too long for one command");
  EXPECT_TRUE(peer.commands.empty());
  // 23 of them fit: "W 1" and 23 times " 4294967295" and CR make 257.
  EXPECT_EQ(LinkWriteRegisters(link.h, 1, 23, big), 23) << Error();
  EXPECT_EQ(peer.commands.back().size(), 257u);
  uint16_t zeros[128] = {};
  EXPECT_EQ(LinkWriteRegisters(link.h, 1025, 128, zeros), 128) << Error();
}

TEST_F(GatewayRequestTest, ACutReplyLineLosesTheNumbersBeyondTheCut) {
  // 60 numbers of "1000," fill 300 characters; the cut at 263 keeps 52 whole
  // ones and the start of the 53rd.
  std::string line;
  for (int i = 0; i < 60; ++i) line += "1000,";
  peer.script = [&](const std::string& c) { return c[0] == 'R' ? line + "\r" : "\r"; };
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 52, v), 52) << Error();
  EXPECT_EQ(v[51], 1000);
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 53, v), 0);
  EXPECT_EQ(Error(), "Read reply too short");
  ExpectUsable();
}

TEST_F(GatewayRequestTest, IdleAbortEndsTheRequest) {
  peer.script = nullptr;
  peer.abort_at_step = 3;
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, v), 0);
  EXPECT_EQ(Error(), "Application idle abort");
  peer.abort_at_step = -1;
  ExpectUsable();
}

TEST_F(GatewayRequestTest, LateLineIsNotTakenForTheNextReply) {
  peer.script = [](const std::string& c) { return c[0] == 'R' ? "" : "\r"; };
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, v), 0);
  // The reply comes after the request gave up, while another one waits.
  {
    std::lock_guard<std::mutex> g(link.h->lock);
    link.h->reply_expected = 1;
    for (char c : std::string("999\r")) ReceiveChar(*link.h, static_cast<uint8_t>(c));
    link.h->reply_expected = 0;
  }
  ExpectUsable();
}

TEST_F(GatewayRequestTest, ALineWaitingBeforeTheRequestIsNotTakenForItsReply) {
  for (const char* waiting : {"999,998\r", "999,9"}) {
    SCOPED_TRACE(waiting);
    peer.waiting = waiting;
    ExpectUsable();
  }
}

TEST_F(GatewayRequestTest, HalfALineDoesNotRunIntoTheNextReply) {
  peer.script = [](const std::string& c) { return c[0] == 'R' ? "100 10" : "\r"; };
  EXPECT_EQ(LinkReadRegisters(link.h, 100, 3, v), 0);
  EXPECT_EQ(Error(), "No reply to R command");
  ExpectUsable();  // not "100 1040,41"
}

}  // namespace
