// A Sy/Max link on a pseudo-terminal, with a scripted far end: the reader
// thread, the transmit pump, line-rate pacing and recovery from bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "pty_peer.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/link/link_state.h"

using wire::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

// Turns a steady-clock duration into fractional seconds, so the timing bounds below can be plain
// numbers such as 0.45.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Answers a read of n registers with the values 1..n.
Bytes GoodReply(const wire::Received& r) {
  // A frame with fewer than six data bytes, or with a first byte other than 0x00, gets only the
  // acknowledgement. Writes and other frames are therefore still accepted, with no reply body.
  if (r.data.size() < 6 || r.data[0] != 0x00) return PtyPeer::Ack(r);
  Bytes reply = {0x86, 0, 0, 0};
  // The number of value pairs is byte 5 of the request plus one, numbered from 1. ExpectUsable
  // relies on the third value being 3.
  for (int i = 1; i <= r.data[5] + 1; ++i) reply.insert(reply.end(), {0, static_cast<uint8_t>(i)});
  // Acknowledgement and reply go out in one write. Reply puts the request's transaction byte into
  // byte 1, so the link accepts the answer as its own.
  return wire::Cat({PtyPeer::Ack(r), PtyPeer::Reply(r, reply)});
}

// Every test starts from reset link state, with a peer that answers reads with GoodReply and a
// Sy/Max link at 19200 baud with a reply timeout of 50.
class LinkOverPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLinkState();
    peer.SetScript(GoodReply);
    link = LinkOpenSyMax(peer.Path(), 0, LinkRoute{});
    ASSERT_NE(link, nullptr) << LinkOpenLastError();
    // Arguments are baud, parity code, stop bits and reply timeout, then the last value, as
    // ParametersSetTheLineAndTheReplyTimeout checks.
    ASSERT_EQ(LinkSetParameters(link, 19200, 1, 1, 50, 8), 1);
  }
  void TearDown() override {
    // Tests that close the link themselves set it to null, so it is not closed a second time here.
    if (link) {
      EXPECT_EQ(LinkClose(link), 1);
    }
  }

  // A good exchange: the link is usable.
  void ExpectUsable() {
    // The script is set again because the test may have left one that answers nothing or garbage.
    peer.SetScript(GoodReply);
    uint16_t v[3] = {};
    EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 3) << LinkLastError(link);
    EXPECT_EQ(v[2], 3);
  }

  PtyPeer peer;
  LinkHandle* link = nullptr;
};

TEST_F(LinkOverPtyTest, ReadsAndWritesThroughThePort) {
  ExpectUsable();
  peer.SetScript([](const wire::Received& r) {
    return wire::Cat({PtyPeer::Ack(r), PtyPeer::Reply(r, {0x80, 0})});
  });
  const uint16_t values[2] = {0x1010, 0x0202};
  EXPECT_EQ(LinkWriteRegisters(link, 5, 2, values), 2) << LinkLastError(link);
  auto frames = peer.Frames();
  ASSERT_FALSE(frames.empty());
  // The register values appear as the big-endian pairs 0x10 0x10 and 0x02 0x02 in the data the
  // peer decoded.
  EXPECT_EQ(frames.back().data, (Bytes{0x02, 1, 0x00, 0x08, 0x10, 0x10, 0x02, 0x02, 0xFF, 0xFF}));
  EXPECT_EQ(frames.back().seq, 0x12);  // second acknowledged frame of the link
}

TEST_F(LinkOverPtyTest, CrcModeBothWays) {
  // The first option switches the link to CRC checking. The peer must expect it too, and SetCrc
  // also discards the frames it decoded so far.
  LinkSetOptions(link, 1, 0);
  peer.SetCrc(true);
  peer.SetScript([](const wire::Received& r) {
    return wire::Cat({PtyPeer::Ack(r), PtyPeer::Reply(r, {0x86, 0, 0, 0, 0x10, 0x10}, true)});
  });
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(link, 1, 1, &v), 1) << LinkLastError(link);
  EXPECT_EQ(v, 0x1010);
  ASSERT_FALSE(peer.Frames().empty());
  // check_ok shows the peer's CRC decoder accepted the link's frame.
  EXPECT_TRUE(peer.Frames().back().check_ok);
}

// Each bad answer must end in "Read reply timeout" within the bounds below. A good exchange must
// then still work, so no case leaves the link stuck or holding stale bytes.
TEST_F(LinkOverPtyTest, BadInputEndsTheRequestByItsTimeoutAndTheLinkStaysUsable) {
  struct Case {
    const char* name;
    PtyPeer::Script script;
  } cases[] = {
      {"nothing", [](const wire::Received&) { return Bytes{}; }},
      {"garbage", [](const wire::Received&) { return Bytes{0x10, 0x99, 0x00, 0x10, 0x01, 0x42, 0x10, 0x03, 0xFF}; }},
      {"half a frame",
       [](const wire::Received& r) {
         Bytes full = PtyPeer::Reply(r, {0x86, 0, 0, 0, 0, 1, 0, 2, 0, 3});
         // The acknowledgement is kept but the reply is cut after 9 bytes, so its frame never
         // ends.
         return wire::Cat({PtyPeer::Ack(r), Bytes(full.begin(), full.begin() + 9)});
       }},
      {"wrong check",
       [](const wire::Received& r) {
         Bytes full = PtyPeer::Reply(r, {0x86, 0, 0, 0, 0, 1, 0, 2, 0, 3});
         // Changing the last byte, the check, makes an otherwise whole frame fail its check.
         full.back() ^= 0x5A;
         return wire::Cat({PtyPeer::Ack(r), full});
       }},
      {"reply to another transaction",
       [](const wire::Received& r) {
         // Built with wire::Frame rather than Reply, because Reply would copy the right
         // transaction byte; this one carries the request's number plus one.
         Bytes full = wire::Frame(wire::DC1, "", {0x86, static_cast<uint8_t>(r.data[1] + 1), 0, 0, 0, 1, 0, 2, 0, 3});
         return wire::Cat({PtyPeer::Ack(r), full});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.SetScript(c.script);
    uint16_t v[3] = {};
    auto start = Clock::now();
    EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 0);
    double took = Seconds(Clock::now() - start);
    EXPECT_STREQ(LinkLastError(link), "Read reply timeout");
    // The lower bound shows the bad bytes did not cut the wait short. With a reply timeout of 50
    // the wait is 50 × 10 ms = 0.5 s.
    EXPECT_GE(took, 0.45);
    EXPECT_LT(took, 1.5);  // 50 steps of 10 ms, nothing beyond
    ExpectUsable();
  }
}

TEST_F(LinkOverPtyTest, RetransmitsAfterNakAndAssemblesAReplySplitBySilence) {
  // Static so the captureless script can reach them; both are set again on every run.
  static PtyPeer* far;
  static int frames;
  far = &peer;
  frames = 0;
  peer.SetScript([](const wire::Received& r) {
    // The first frame gets DLE NAK, so the link must send the same frame again; the checks below
    // compare the two.
    if (frames++ == 0) return Bytes{wire::DLE, wire::NAK};  // "damaged": send it again
    Bytes reply = wire::Cat({PtyPeer::Ack(r), PtyPeer::Reply(r, {0x86, 0, 0, 0, 0, 1, 0, 2, 0, 3})});
    // Half now, the rest after far more than the read interval.
    far->Send(Bytes(reply.begin(), reply.begin() + 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return Bytes(reply.begin() + 10, reply.end());
  });
  uint16_t v[3] = {};
  EXPECT_EQ(LinkReadRegisters(link, 1, 3, v), 3) << LinkLastError(link);
  EXPECT_EQ(v[2], 3);
  auto sent = peer.Frames();
  // Exactly two frames, the refused one and its resend: the split reply must not cause a third.
  ASSERT_EQ(sent.size(), 2u);
  // The resend keeps its sequence number and its data.
  EXPECT_EQ(sent[0].seq, sent[1].seq);
  EXPECT_EQ(sent[0].data, sent[1].data);
}

int g_idle_calls = 0;
// ++ gives 1, 2, 3, so the callback returns nonzero on the first two calls and 0 on the third,
// which asks for the abort.
int AbortAfterThree(std::uintptr_t) { return ++g_idle_calls < 3; }

TEST_F(LinkOverPtyTest, IdleRoutineRunsEveryStepAndCanAbort) {
  peer.SetScript([](const wire::Received&) { return Bytes{}; });
  LinkSetIdleCallback(link, AbortAfterThree, 0);
  // The counter is global, so it is cleared after installing the callback and before the read.
  g_idle_calls = 0;
  uint16_t v = 0;
  auto start = Clock::now();
  EXPECT_EQ(LinkReadRegisters(link, 1, 1, &v), 0);
  // Far below the 0.5 s reply timeout, so the abort, not the timeout, ended the request.
  EXPECT_LT(Seconds(Clock::now() - start), 0.2);
  EXPECT_EQ(g_idle_calls, 3);
  EXPECT_STREQ(LinkLastError(link), "Application idle abort");
  // Removed before ExpectUsable: with the counter already at 3, every further call would return 0
  // and abort again.
  LinkSetIdleCallback(link, nullptr, 0);
  ExpectUsable();
}

TEST_F(LinkOverPtyTest, RequestsInARowKeepPace) {
  // Each read costs its line time and the read interval, about 30 ms at
  // 19200 baud; the bound only catches a wait that stalls.
  auto start = Clock::now();
  for (int i = 0; i < 20; ++i) ExpectUsable();
  // The average over the 20 reads must stay under 0.1 s.
  EXPECT_LT(Seconds(Clock::now() - start) / 20, 0.1);
}

TEST_F(LinkOverPtyTest, WithNoPeerTheFrameIsGivenUpAfter32EnquiriesAtLineRate) {
  // A reply timeout of 1 returns the read quickly. The 800 ms wait below covers the time the whole
  // sequence takes on the line before the log is read.
  ASSERT_EQ(LinkSetParameters(link, 9600, 1, 1, 1, 8), 1);
  peer.SetScript([](const wire::Received&) { return Bytes{}; });
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(link, 1, 1, &v), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto log = peer.Log();
  ASSERT_FALSE(log.empty());
  int enquiries = 0;
  Clock::time_point last_enq{};
  for (size_t i = 1; i < log.size(); ++i)
    if (log[i - 1].byte == 0x10 && log[i].byte == 0x05) {
      ++enquiries;
      last_enq = log[i].at;
    }
  EXPECT_EQ(enquiries, 32);
  // Frame, 32 x (10 fills + DLE ENQ): about 400 bytes of 11 bits at 9600.
  EXPECT_GT(Seconds(last_enq - log.front().at), 0.35);
  // 14 + 32 × 12 + 10 = 408 bytes: each enquiry round is 10 fills plus the two-byte enquiry.
  EXPECT_EQ(log.size(), 14u + 32 * 12 + 10);  // a 14-byte frame, then nothing more
}

TEST_F(LinkOverPtyTest, ParametersSetTheLineAndTheReplyTimeout) {
  struct {
    int baud;
    int parity;
    serial::Parity expected;
  } cases[] = {{9600, 1, serial::Parity::Even}, {19200, 0, serial::Parity::None}, {1200, 2, serial::Parity::Odd}};
  for (const auto& c : cases) {
    EXPECT_EQ(LinkSetParameters(link, c.baud, c.parity, 2, 77, 7), 1);
    // Read back from the port's own settings, so the values must reach the port and not only the
    // handle.
    EXPECT_EQ(link->port->Settings().baud, c.baud);
    EXPECT_EQ(link->port->Settings().parity, c.expected);
    EXPECT_EQ(link->port->Settings().stop_bits, 2);
    EXPECT_EQ(link->reply_timeout, 77);
  }
  // Baud 0 is refused with 0 and a non-empty error text.
  EXPECT_EQ(LinkSetParameters(link, 0, 1, 1, 50, 8), 0);
  EXPECT_NE(std::string(LinkLastError(link)), "");
}

TEST_F(LinkOverPtyTest, CloseWhileAReadIsOutstandingEndsAtOnceAndFreesThePort) {
  auto start = Clock::now();
  // Close must return within 0.1 s. The handle is then cleared so TearDown does not close it
  // again.
  EXPECT_EQ(LinkClose(link), 1);
  link = nullptr;
  EXPECT_LT(Seconds(Clock::now() - start), 0.1);
  // The port is free again for the next open.
  link = LinkOpenSyMax(peer.Path(), 0, LinkRoute{});
  ASSERT_NE(link, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(link, 19200, 1, 1, 50, 8), 1);
  ExpectUsable();
}

TEST_F(LinkOverPtyTest, CloseWhileASlowWriteIsOutstandingEndsAtOnce) {
  // At 300 baud a chunk of 8 bytes takes about 0.3 s on the line.
  ASSERT_EQ(LinkSetParameters(link, 300, 1, 1, 1, 8), 1);
  peer.SetScript([](const wire::Received&) { return Bytes{}; });
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(link, 1, 1, &v), 0);
  auto start = Clock::now();
  EXPECT_EQ(LinkClose(link), 1);
  link = nullptr;
  EXPECT_LT(Seconds(Clock::now() - start), 0.1);
}

TEST_F(LinkOverPtyTest, SettingsChangeDuringASlowWriteDoesNotWaitForIt) {
  // At 50 baud a chunk of 8 bytes takes about 1.8 s; a write held off by
  // flow control can take for ever. Neither may hold up the settings form.
  ASSERT_EQ(LinkSetParameters(link, 50, 1, 1, 1, 8), 1);
  peer.SetScript([](const wire::Received&) { return Bytes{}; });
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(link, 1, 1, &v), 0);
  auto start = Clock::now();
  // The settings change comes while the 50-baud write is still under way and must finish within
  // 0.5 s.
  EXPECT_EQ(LinkSetParameters(link, 19200, 1, 1, 50, 8), 1) << LinkLastError(link);
  EXPECT_LT(Seconds(Clock::now() - start), 0.5);
}

TEST(LinkReopenTest, AnUnpluggedDeviceIsNamedAndOpenedAgainWithTheSettings) {
  ResetLinkState();
  // The pid makes the symlink name unique per process, so parallel runs do not share a device
  // name.
  const std::string path = "/tmp/vant_link_reopen_" + std::to_string(getpid());
  // The link opens the symlink, so a new peer made at the same path is a new device under the same
  // name.
  auto peer = std::make_unique<PtyPeer>(false, path);
  peer->SetScript(GoodReply);
  LinkHandle* link = LinkOpenSyMax(path, 0, LinkRoute{});
  ASSERT_NE(link, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(link, 19200, 1, 1, 100, 8), 1);
  uint16_t v[3] = {};
  ASSERT_EQ(LinkReadRegisters(link, 100, 3, v), 3) << LinkLastError(link);

  peer.reset();  // the adapter is pulled out
  // Let the reader thread see the hang-up first, so the request meets a
  // device already known to have failed.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 0);
  // The error text must name the unplugged state.
  EXPECT_NE(std::string(LinkLastError(link)).find("unplugged"), std::string::npos)
      << LinkLastError(link);

  peer = std::make_unique<PtyPeer>(false, path);  // and plugged in again
  peer->SetScript(GoodReply);
  // Applying the settings again reopens the device behind the path.
  ASSERT_EQ(LinkSetParameters(link, 19200, 1, 1, 100, 8), 1) << LinkLastError(link);
  v[2] = 0;
  EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 3) << LinkLastError(link);
  EXPECT_EQ(v[2], 3);

  // Pulled and plugged in again once more: the next request itself opens
  // the device again, with no trip through the settings.
  peer.reset();
  // The first request after the pull fails; the second fails too because no device exists yet.
  EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 0);
  EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 0) << "no device yet";
  peer = std::make_unique<PtyPeer>(false, path);
  peer->SetScript(GoodReply);
  v[2] = 0;
  // With the device back, this request opens it by itself and succeeds.
  EXPECT_EQ(LinkReadRegisters(link, 100, 3, v), 3) << LinkLastError(link);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(LinkClose(link), 1);
  ResetLinkState();
}

TEST(LinkOpenTest, FailuresSayWhy) {
  ResetLinkState();
  EXPECT_EQ(LinkOpenSyMax("/dev/vant-no-such-port", 0, LinkRoute{}), nullptr);
  // The error text has to name the path that could not be opened.
  EXPECT_NE(std::string(LinkOpenLastError()).find("/dev/vant-no-such-port"), std::string::npos)
      << LinkOpenLastError();

  PtyPeer peer;
  LinkHandle* first = LinkOpenSyMax(peer.Path(), 0, LinkRoute{});
  ASSERT_NE(first, nullptr) << LinkOpenLastError();
  // The first handle is still open, so a second open of the same path must fail with a reason.
  EXPECT_EQ(LinkOpenSyMax(peer.Path(), 0, LinkRoute{}), nullptr);  // taken exclusively
  EXPECT_NE(std::string(LinkOpenLastError()), "");
  EXPECT_EQ(LinkClose(first), 1);

  LinkRoute eight;
  eight.count = 8;
  EXPECT_EQ(LinkOpenSyMax(peer.Path(), 1, eight), nullptr);
  // Eight drops are refused on a net-to-net open, with an error text that mentions 7 drops.
  EXPECT_NE(std::string(LinkOpenLastError()).find("7 drops"), std::string::npos);
  EXPECT_EQ(LinkOpenModbusRtu(peer.Path(), 256), nullptr);  // never cut to drop 0
  EXPECT_STREQ(LinkOpenLastError(), "Drop 256 is outside 0 to 255");
  EXPECT_EQ(PoolSize(), 3);  // only the link that opened added buffers
  ResetLinkState();
}

TEST(LinkOpenTest, OpenersSetTypeFramingAndRoute) {
  ResetLinkState();
  PtyPeer peer;
  LinkRoute route;
  route.count = 2;
  route.drops[0] = 5;
  route.drops[1] = 12;
  struct {
    const char* name;
    // route_count is 3 for net-to-net from a route of 2; for the Modbus openers it holds the drop
    // (17, 255). Chunk size is 2 for Sy/Max and 258 for the others.
    LinkHandle* (*open)(const std::string&, const LinkRoute&);
    int type;
    FramingMode framing;
    int route_count;
    uint16_t chunk;
  } cases[] = {
      {"sy/max", [](const std::string& p, const LinkRoute& r) { return LinkOpenSyMax(p, 0, r); }, 1, FramingMode::kSyMax, 2, 2},
      {"net-to-net", [](const std::string& p, const LinkRoute& r) { return LinkOpenSyMax(p, 1, r); }, 1, FramingMode::kSyMax, 3, 2},
      {"gateway", [](const std::string& p, const LinkRoute& r) { return LinkOpenGateway(p, r); }, 2, FramingMode::kLine, 2, 258},
      {"rtu", [](const std::string& p, const LinkRoute&) { return LinkOpenModbusRtu(p, 17); }, 5, FramingMode::kModbusRtu, 17, 258},
      {"ascii", [](const std::string& p, const LinkRoute&) { return LinkOpenModbusAscii(p, 255); }, 6, FramingMode::kModbusAscii, 255, 258},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkHandle* h = c.open(peer.Path(), route);
    ASSERT_NE(h, nullptr) << LinkOpenLastError();
    EXPECT_EQ(h->link_type, c.type);
    EXPECT_EQ(h->framing_mode, c.framing);
    EXPECT_EQ(h->route.count, c.route_count);
    EXPECT_EQ(h->chunk_size, c.chunk);
    // Every opener starts with a reply timeout of 500 until parameters are set.
    EXPECT_EQ(h->reply_timeout, 500);
    if (c.type == 2) {
      // The gateway's record of the last route sent starts at 0xFFFF rather than at any real
      // count.
      EXPECT_EQ(h->gateway.last_route_sent.count, 0xFFFF);
    }
    EXPECT_EQ(LinkClose(h), 1);
  }
  ResetLinkState();
}

}  // namespace
