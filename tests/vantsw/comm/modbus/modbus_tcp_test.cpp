// The Modbus TCP link against a scripted server on loopback: the MBAP frame
// it sends, replies skipped or refused, and a server that closes or resets
// the connection in the middle of a reply.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>

#include "tcp_peer.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_handle.h"

using mbwire::Bytes;

namespace {

class ModbusTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok());
    h = LinkOpenModbusTcp("127.0.0.1", peer.Port(), 7);
    ASSERT_NE(h, nullptr) << LinkOpenLastError();
    // Generous for a loaded machine; the failing cases end well before it.
    LinkSetParameters(h, 9600, 0, 1, 300, 8);
  }
  void TearDown() override {
    if (h) LinkClose(h);
  }
  std::string Error() { return LinkLastError(h); }

  TcpPeer peer;
  LinkHandle* h = nullptr;
};

TEST_F(ModbusTcpTest, ReadSendsOneMbapFrameAndReturnsOne) {
  Bytes seen;
  peer.SetScript([&](const Bytes& q) {
    seen = q;
    return TcpPeer::Normal(q);
  });
  h->transaction = 0x1233;
  uint16_t v[10] = {};
  EXPECT_EQ(LinkReadRegisters(h, 1, 10, v), 1);
  EXPECT_EQ(seen, (Bytes{0x12, 0x34, 0, 0, 0, 6, 7, 0x03, 0, 0, 0, 10}));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], i + 1);

  const uint16_t w[2] = {0xBEEF, 0x0102};
  EXPECT_EQ(LinkWriteRegisters(h, 1025, 2, w), 1);
  EXPECT_EQ(seen, (Bytes{0x12, 0x35, 0, 0, 0, 11, 7, 0x10, 0x04, 0x00, 0, 2, 4, 0xBE, 0xEF, 0x01, 0x02}));
  EXPECT_EQ(LinkWriteInputRegisters(h, 2, 2, w), 1);
  EXPECT_EQ(seen, (Bytes{0x12, 0x36, 0, 0, 0, 14, 7, 0x15, 11, 3, 0, 0, 0, 1, 0, 2, 0xBE, 0xEF, 0x01, 0x02}));
  EXPECT_EQ(LinkReadInputRegisters(h, 0, 60000, 1, v), 1);
  EXPECT_EQ(v[0], 60000);
}

struct TcpCase {
  const char* name;
  TcpPeer::Script script;
  int result;
  const char* text;
};

TEST_F(ModbusTcpTest, EachBadReplyEndsWithItsTextAndTheNextRequestWorks) {
  auto with = [](std::function<Bytes(uint16_t tid, const Bytes& good)> make,
                 TcpPeer::After after = TcpPeer::After::kKeep) -> TcpPeer::Script {
    return [=](const Bytes& q) {
      const uint16_t tid = static_cast<uint16_t>(q[0] << 8 | q[1]);
      return TcpPeer::Answer{make(tid, TcpPeer::Normal(q).bytes), after};
    };
  };
  auto concat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const TcpCase cases[] = {
      {"reply to an older request first",
       with([&](uint16_t tid, const Bytes& good) {
         return concat(mbwire::Mbap(static_cast<uint16_t>(tid - 1), 7, mbwire::ReadReply(3, {9, 9})), good);
       }),
       1, ""},
      {"exception 11", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, {0x83, 11}); }), 0,
       "DOWNSTREAM DEVICE DIDN'T RESPOND"},
      {"exception 20", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, {0x83, 20}); }), 0,
       "Modbus error reply 20"},
      {"exception 0", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, {0x83, 0}); }), 0,
       "Modbus error reply 0"},
      {"other unit", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 8, mbwire::ReadReply(3, {1, 2})); }),
       0, "Reply drop doesn't match query"},
      {"other function",
       with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, mbwire::ReadReply(4, {1, 2})); }), 0,
       "Reply opcode doesn't match query"},
      {"byte count", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, mbwire::ReadReply(3, {1})); }),
       0, "Reply length 2 doesn't match query 2"},
      {"values missing", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, {3, 4, 0, 1}); }), 0,
       "Read reply was wrong size"},
      {"length field beyond the buffer",
       with([](uint16_t tid, const Bytes&) {
         return Bytes{static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), 0, 0, 0x01, 0x2C, 7, 3};
       }),
       0, "Reply length field 300 exceeds the receive buffer"},
      {"garbage", with([](uint16_t, const Bytes&) { return Bytes{'h', 'e', 'l', 0, 0, 0, 'o'}; }), 0,
       "Reply length field 0 is too short"},
      {"half a frame", with([](uint16_t, const Bytes& good) { return Bytes(good.begin(), good.begin() + 9); }), 0,
       "Reply timeout"},
      {"silence", [](const Bytes&) { return TcpPeer::Answer{}; }, 0, "Reply timeout"},
      {"close in the middle",
       with([](uint16_t, const Bytes& good) { return Bytes(good.begin(), good.begin() + 9); }, TcpPeer::After::kClose),
       0, "Reply timeout"},
      {"reset in the middle",
       with([](uint16_t, const Bytes& good) { return Bytes(good.begin(), good.begin() + 9); }, TcpPeer::After::kReset),
       0, "Recv Circuit reset by peer"},
  };
  for (const TcpCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "half a frame" || std::string(c.name) == "silence") h->reply_timeout = 30;
    peer.SetScript(c.script);
    uint16_t v[2] = {};
    EXPECT_EQ(LinkReadRegisters(h, 5, 2, v), c.result);
    if (c.result)
      EXPECT_EQ(v[0], 5);
    else
      EXPECT_EQ(Error(), c.text);
    h->reply_timeout = 300;
    peer.SetScript(TcpPeer::Normal);
    EXPECT_EQ(LinkReadRegisters(h, 5, 2, v), 1) << Error();
    EXPECT_EQ(v[1], 6);
  }
}

TEST_F(ModbusTcpTest, OlderRepliesAreSkippedAcrossTheWrapOfTheCounter) {
  h->transaction = 0xFFFF;  // the next request carries 0x0000
  peer.SetScript([](const Bytes& q) {
    Bytes stale = mbwire::Mbap(0xFFFF, 7, mbwire::ReadReply(3, {0xDEAD}));
    Bytes good = TcpPeer::Normal(q).bytes;
    stale.insert(stale.end(), good.begin(), good.end());
    return TcpPeer::Answer{stale};
  });
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(h->transaction, 0);
}

TEST_F(ModbusTcpTest, ACloseBetweenRequestsCostsNoRequest) {
  peer.SetScript([](const Bytes& q) { return TcpPeer::Answer{TcpPeer::Normal(q).bytes, TcpPeer::After::kClose}; });
  uint16_t v = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 1) << Error();
    // The server is done with the connection before the next request.
    for (int wait = 0; wait < 1000 && peer.closed <= i; ++wait) usleep(10000);
  }
  EXPECT_EQ(peer.connections, 3);
}

TEST_F(ModbusTcpTest, EscAbortsTheWait) {
  peer.SetScript([](const Bytes&) { return TcpPeer::Answer{}; });
  LinkSetIdleCallback(h, [](std::uintptr_t) { return 0; }, 0);
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 0);
  EXPECT_EQ(Error(), "Application idle abort");
}

TEST_F(ModbusTcpTest, RequestsThatDoNotFitAreRefusedBeforeSending) {
  uint16_t values[128] = {};
  EXPECT_EQ(LinkWriteInputRegisters(h, 1, 125, values), 0);
  EXPECT_EQ(Error(), "Write input count 125 too large (at most 124 registers)");
  EXPECT_EQ(LinkWriteInputRegisters(h, 1, 124, values), 1) << Error();
  EXPECT_EQ(peer.requests, 1);
}

TEST(ModbusTcpOpenTest, NamesAndIpv6AddressesConnect) {
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    TcpPeer peer(address);
    if (!peer.ok()) {
      ADD_FAILURE() << "cannot listen on " << address;
      continue;
    }
    for (const char* host : {address, "localhost"}) {
      LinkHandle* h = LinkOpenModbusTcp(host, peer.Port(), 1);
      if (!h) {
        // localhost may name only the other family here.
        EXPECT_STREQ(host, "localhost") << LinkOpenLastError();
        continue;
      }
      uint16_t v = 0;
      EXPECT_EQ(LinkReadRegisters(h, 3, 1, &v), 1) << LinkLastError(h);
      EXPECT_EQ(v, 3);
      LinkClose(h);
    }
  }
}

TEST(ModbusTcpOpenTest, RefusedAndUnknownHostsOpenNothingWithAReason) {
  int port = 0;
  {
    TcpPeer peer;  // a port that was in use a moment ago: refused now
    port = peer.Port();
  }
  EXPECT_EQ(LinkOpenModbusTcp("127.0.0.1", port, 1), nullptr);
  EXPECT_NE(std::string(LinkOpenLastError()).find("refused"), std::string::npos) << LinkOpenLastError();
  EXPECT_EQ(LinkOpenModbusTcp("no-such-host.invalid", 502, 1), nullptr);
  EXPECT_NE(std::string(LinkOpenLastError()).find("Cannot resolve"), std::string::npos) << LinkOpenLastError();
}

TEST(ModbusTcpOpenTest, EscAbortsAConnectThatHangs) {
  // A documentation address: no host answers there, or the network says at
  // once that it cannot be reached; either way the open ends without a link.
  LinkSetOpenIdleCallback([](std::uintptr_t) { return 0; }, 0);
  LinkHandle* h = LinkOpenModbusTcp("192.0.2.1", 502, 1);  // TEST-NET: unroutable or silent
  LinkSetOpenIdleCallback(nullptr, 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_STRNE(LinkOpenLastError(), "");
}

}  // namespace
