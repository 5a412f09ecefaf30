// The Modbus TCP link against a scripted server on loopback: the MBAP frame
// it sends, replies skipped or refused, and a server that closes or resets
// the connection in the middle of a reply.
#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>

#include "tcp_peer.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/modbus/tcp_socket.h"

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
      {"a byte after the values",
       with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, {3, 4, 0, 5, 0, 6, 0}); }), 0,
       "Read reply was wrong size"},
      {"exception cut before its code", with([](uint16_t tid, const Bytes&) { return mbwire::Mbap(tid, 7, {0x83}); }),
       0, "Modbus error reply without its code"},
      {"protocol id 1",
       with([](uint16_t, const Bytes& good) {
         Bytes b = good;
         b[3] = 1;
         return b;
       }),
       0, "Reply protocol id 1 is not Modbus"},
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

TEST_F(ModbusTcpTest, OnlyTheTransactionSentIsTaken) {
  h->transaction = 0x1000;
  peer.SetScript([](const Bytes& q) {
    Bytes later = TcpPeer::Normal(q).bytes;
    later[1] = static_cast<uint8_t>(later[1] + 1);
    return TcpPeer::Answer{later};
  });
  uint16_t v[2] = {};
  EXPECT_EQ(LinkReadRegisters(h, 5, 2, v), 0);
  EXPECT_EQ(Error(), "Reply transaction 4098 doesn't match query 4097");
  const uint16_t w[1] = {7};
  EXPECT_EQ(LinkWriteRegisters(h, 5, 1, w), 0);
  EXPECT_EQ(Error(), "Reply transaction 4099 doesn't match query 4098");
  peer.SetScript(TcpPeer::Normal);
  EXPECT_EQ(LinkReadRegisters(h, 5, 2, v), 1) << Error();
}

// A server that never stops sending replies to an earlier transaction, or
// anything else, holds a request no longer than its reply timeout, and the
// operator's Esc is read while the bytes flow. Each case would run for ever
// if the wait counted only the steps without data; the alarm turns that
// into a failure.
TEST_F(ModbusTcpTest, AServerThatNeverStopsSendingCannotHoldARequest) {
  struct Steps {
    int calls = 0;
    int abort_at = -1;
  } steps;
  LinkSetIdleCallback(
      h,
      [](std::uintptr_t p) {
        auto* s = reinterpret_cast<Steps*>(p);
        return ++s->calls == s->abort_at ? 0 : 1;
      },
      reinterpret_cast<std::uintptr_t>(&steps));
  h->reply_timeout = 50;
  // A stream of 0x01 reads as frames of transaction 0x0101 wherever a
  // reader starts in it: earlier than every request below, so skipped,
  // whether the drain or the reply wait meets it.
  h->transaction = 0x0200;
  const TcpPeer::Answer ones{{}, TcpPeer::After::kKeep, {0x01}};
  alarm(120);
  uint16_t v = 0;
  peer.SetScript([](const Bytes& q) {
    const uint16_t tid = static_cast<uint16_t>(q[0] << 8 | q[1]);
    return TcpPeer::Answer{{}, TcpPeer::After::kKeep, mbwire::Mbap(static_cast<uint16_t>(tid - 1), 7, {3, 2, 0, 9})};
  });
  EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 0);
  EXPECT_EQ(Error(), "Reply timeout");
  EXPECT_GT(peer.streamed, 0);

  // Esc while the stream pours in.
  peer.SetScript([&](const Bytes&) { return ones; });
  h->reply_timeout = 300;
  steps.calls = 0;
  steps.abort_at = 3;
  EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 0);
  EXPECT_EQ(Error(), "Application idle abort");
  EXPECT_EQ(steps.calls, 3);
  steps.abort_at = -1;

  // The next request meets the same stream in its drain; the one after it
  // works on a new connection.
  h->reply_timeout = 50;
  EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 0);
  EXPECT_EQ(Error(), "Reply timeout");
  peer.SetScript(TcpPeer::Normal);
  EXPECT_EQ(LinkReadRegisters(h, 1, 1, &v), 1) << Error();
  EXPECT_EQ(peer.connections, 3);

  // A good reply with the stream behind it: that request is answered.
  peer.SetScript([&](const Bytes& q) {
    TcpPeer::Answer a = ones;
    a.bytes = TcpPeer::Normal(q).bytes;
    return a;
  });
  EXPECT_EQ(LinkReadRegisters(h, 2, 1, &v), 1) << Error();
  EXPECT_EQ(v, 2);
  EXPECT_EQ(LinkReadRegisters(h, 2, 1, &v), 0);
  EXPECT_EQ(Error(), "Reply timeout");
  alarm(0);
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

// Whether this machine can reach its own IPv6 loopback address.
bool HasIpv6Loopback() {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

void ExpectReadThrough(const char* host, int port) {
  SCOPED_TRACE(host);
  LinkHandle* h = LinkOpenModbusTcp(host, port, 1);
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(h, 3, 1, &v), 1) << LinkLastError(h);
  EXPECT_EQ(v, 3);
  LinkClose(h);
}

TEST(ModbusTcpOpenTest, NamesAndIpv6AddressesConnect) {
  {
    TcpPeer peer("127.0.0.1");
    ASSERT_TRUE(peer.ok());
    ExpectReadThrough("127.0.0.1", peer.Port());
    // Every address of the name is tried, of either family, whatever
    // addresses this machine has itself.
    ExpectReadThrough("localhost", peer.Port());
  }
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address (::1)";
  TcpPeer peer("::1");
  ASSERT_TRUE(peer.ok());
  ExpectReadThrough("::1", peer.Port());
}

TEST(ModbusTcpOpenTest, UnitIdsBeyondOneByteAreRefused) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  for (int unit : {-1, 256, 65535}) {
    SCOPED_TRACE(unit);
    EXPECT_EQ(LinkOpenModbusTcp("127.0.0.1", peer.Port(), unit), nullptr);
    EXPECT_EQ(std::string(LinkOpenLastError()), "Unit id " + std::to_string(unit) + " is outside 0 to 255");
  }
  EXPECT_EQ(peer.connections, 0);
  LinkHandle* h = LinkOpenModbusTcp("127.0.0.1", peer.Port(), 255);
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  LinkClose(h);
}

// A resolver that answers only when the test lets it, as a name server that
// has gone away. The lookups it holds are the link's own threads: they end
// when released, after the test no longer waits for them.
struct HangingResolver {
  static std::mutex lock;
  static std::condition_variable released;
  static bool open;
  static int calls;
  static int Resolve(const char*, const char*, const addrinfo*, addrinfo**) {
    std::unique_lock<std::mutex> g(lock);
    ++calls;
    released.wait(g, [] { return open; });
    return EAI_AGAIN;
  }
  static void Close() {
    std::lock_guard<std::mutex> g(lock);
    open = false;
    calls = 0;
  }
  static void Release() {
    std::lock_guard<std::mutex> g(lock);
    open = true;
    released.notify_all();
  }
};
std::mutex HangingResolver::lock;
std::condition_variable HangingResolver::released;
bool HangingResolver::open = false;
int HangingResolver::calls = 0;

TEST(ModbusTcpOpenTest, AResolverThatHangsEndsWithinTheBudgetAndEscStopsIt) {
  HangingResolver::Close();
  SetHostResolver(HangingResolver::Resolve);
  alarm(120);
  std::string error;
  PeerAddress peer;
  EXPECT_EQ(ConnectTcpHost("vant.example", 502, 200, {}, &peer, &error), -1);
  EXPECT_EQ(error, "Cannot resolve host vant.example: no answer within 200 ms");

  int steps = 0;
  LinkSetOpenIdleCallback([](std::uintptr_t p) { return ++*reinterpret_cast<int*>(p) < 3 ? 1 : 0; },
                          reinterpret_cast<std::uintptr_t>(&steps));
  EXPECT_EQ(LinkOpenModbusTcp("vant.example", 502, 1), nullptr);
  LinkSetOpenIdleCallback(nullptr, 0);
  EXPECT_STREQ(LinkOpenLastError(), "Connection attempt aborted");
  EXPECT_EQ(steps, 3);
  alarm(0);

  // Numeric addresses never wait for the resolver.
  TcpPeer server;
  ASSERT_TRUE(server.ok());
  ExpectReadThrough("127.0.0.1", server.Port());
  {
    std::lock_guard<std::mutex> g(HangingResolver::lock);
    EXPECT_EQ(HangingResolver::calls, 2);
  }
  HangingResolver::Release();
  SetHostResolver(nullptr);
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
