// The Sy/Max read, write and tunnelled read against a scripted far end:
// the request bytes, every reply check and its text.
#include <gtest/gtest.h>

#include <chrono>

#include <string>

#include "machine_link.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_failure.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/symax/symax_requests.h"

using wire::Bytes;

namespace {

// The reply a test wants, with the request's transaction number put in at
// byte 1 (unless the test gives its own).
Bytes g_reply;
// Route text the fake far end puts on its reply frame; tests set it to exercise the checks on
// reply routes.
std::string g_route;
// When true, byte 1 of g_reply goes out as written instead of being replaced with the request's,
// for the tunnelled read's fixed transaction 0xBA.
bool g_keep_transaction = false;

// Reply function for the scripted peer: it copies g_reply, takes the request's transaction byte
// unless told to keep its own, and frames the result with DC1 and g_route. A reply of one byte or
// none is sent without the copy.
Bytes Answer(const wire::Received& req) {
  Bytes data = g_reply;
  if (data.size() > 1 && !g_keep_transaction) data[1] = req.data[1];
  return wire::Frame(wire::DC1, g_route, data);
}

class SyMaxRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reply.clear();
    g_route.clear();
    g_keep_transaction = false;
    // Answer must be set as the reply function before Install is called.
    peer.reply = Answer;
    peer.Install();
    // The timeout counts 10 ms units (20 gives the 200 ms checked below), so 50 allows half a
    // second per reply.
    link.h->reply_timeout = 50;
  }
  std::string Error() { return LinkLastError(link.h); }

  MachineLink link;
  // Declared after link, so link is built first and link.h is valid when the peer is constructed.
  ScriptedPeer peer{link.h};
  uint16_t values[128] = {};
};

TEST_F(SyMaxRequestTest, ShortReadSendsByteAddressAndCopiesValuesHighByteFirst) {
  g_reply = {0x86, 0, 0, 0, 0x12, 0x34, 0x00, 0x10};
  EXPECT_EQ(LinkReadRegisters(link.h, 9, 2, values), 2);
  ASSERT_EQ(peer.requests.size(), 1u);
  // Register 9 becomes the byte address (9 - 1) * 2 = 16 = 0x0010, and the count of 2 goes out as
  // 1.
  EXPECT_EQ(peer.requests[0].data, (Bytes{0x00, 0x00, 0x00, 0x10, 0x00, 0x01}));
  EXPECT_EQ(peer.requests[0].route, "");
  EXPECT_EQ(values[0], 0x1234);
  EXPECT_EQ(values[1], 0x0010);
  // A pool of 3 again shows the reply buffer was returned after its values were copied.
  EXPECT_EQ(PoolSize(), 3);
}

TEST_F(SyMaxRequestTest, ExtendedReadAndTransactionNumbers) {
  g_reply = {0x86, 0, 0, 0, 0, 1};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(LinkReadRegisters(link.h, 1, 1, values), 1);
  // Each request takes the next transaction number: the three reads carry 0, 1 and 2 in byte 1.
  EXPECT_EQ(peer.requests[2].data[1], 2);

  // After this call requests use the extended forms: 0x20 for a read answered by 0x90, and 0x1E
  // for a write answered by 0x92.
  LinkSetOptions(link.h, 0, 1);
  link.h->transaction = 0x1C1;  // extended opcodes carry 6 bits of it
  g_reply = {0x90, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD};
  EXPECT_EQ(LinkReadRegisters(link.h, 16384, 1, values), 1);
  // 0x1C1 & 0x3F = 1 is the transaction carried in byte 1, and register 16384 gives the byte
  // address (16384 - 1) * 2 = 32766 = 0x7FFE.
  EXPECT_EQ(peer.requests.back().data, (Bytes{0x20, 0x01, 0, 0, 0, 0x7F, 0xFE, 0x00, 0x00}));
  EXPECT_EQ(values[0], 0xABCD);
}

struct ReadReplyCase {
  const char* name;
  std::string route;
  Bytes reply;
  int result;
  const char* text;  // null: not checked
};

TEST_F(SyMaxRequestTest, ReadReplyChecks) {
  const ReadReplyCase cases[] = {
      {"fewer values than asked", "", {0x86, 0, 0, 0, 0, 7}, 0, "Read reply too short"},
      {"extended, fewer values than asked", "", {0x90, 0, 0, 0, 0, 0, 0, 0, 7}, 0, "Read reply too short"},
      {"lower-case route digits", "0a", {0x86, 0, 0, 0, 0, 7, 0, 8}, 2, nullptr},
      {"route digits with bit 7", "\xb0" "5", {0x86, 0, 0, 0, 0, 7, 0, 8}, 2, nullptr},
      {"no values", "", {0x86, 0, 0, 0}, 0, "Read reply too short"},
      {"extended status", "", {0x90, 0, 0, 0, 3, 0, 0, 0, 1}, 0, "(3) Illegal Address"},
      {"error reply", "", {0xA2, 0, 16}, 0, "(16) Register Count Too Large"},
      {"error code without text", "", {0xA2, 0, 200}, 0, "(200) Unknown Error Code"},
      {"unknown opcode", "", {0x55, 0, 0, 0}, 0, "Can't deal with Reply Opcode 0x55."},
      {"odd route", "0", {0x86, 0, 0, 0, 0, 7}, 0, "Bad Reply Route"},
      {"route not hex", "0G", {0x86, 0, 0, 0, 0, 7}, 0, "Bad Reply Route"},
  };
  for (const ReadReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_route = c.route;
    g_reply = c.reply;
    // Two registers are asked for, so a reply holding one value, or none, is too short. Route
    // digits in lower case or with bit 7 set are still read.
    EXPECT_EQ(LinkReadRegisters(link.h, 1, 2, values), c.result);
    if (c.text) {
      EXPECT_EQ(Error(), c.text);
    }
    // A pool of 3 after every case, including failures, shows the reply buffer was returned on
    // every path.
    EXPECT_EQ(PoolSize(), 3);
  }
}

TEST_F(SyMaxRequestTest, NothingBackIsAReadTimeoutAfterTheReplyTimeout) {
  peer.silent = true;
  // 20 units of 10 ms gives the 200 ms checked below.
  link.h->reply_timeout = 20;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, values), 0);
  EXPECT_EQ(Error(), "Read reply timeout");
  EXPECT_EQ(LinkLastFailure(link.h), LinkFailure::kTimeout);
  // The timeout is 200 ms on the clock, the idle routine called throughout.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.199);
  // peer.steps counts the idle routine's calls, which must be at least one and no more than 21
  // during the wait.
  EXPECT_GE(peer.steps, 1);
  EXPECT_LE(peer.steps, 21);
}

TEST_F(SyMaxRequestTest, WriteRequestsAndReplies) {
  const uint16_t data[] = {0x1234, 0x0010};
  g_reply = {0x80, 0};
  EXPECT_EQ(LinkWriteRegisters(link.h, 3, 2, data), 2);
  // Register 3 is the byte address 4, the values go out high byte first, and 0xFF 0xFF follows
  // them.
  EXPECT_EQ(peer.requests.back().data, (Bytes{0x02, 0, 0x00, 0x04, 0x12, 0x34, 0x00, 0x10, 0xFF, 0xFF}));

  LinkSetOptions(link.h, 0, 1);
  g_reply = {0x92, 0, 0, 0, 0};
  EXPECT_EQ(LinkWriteRegisters(link.h, 3, 2, data), 2);
  // This is the second request, so its transaction is 1, and the extended write spreads the byte
  // address 4 over three bytes.
  EXPECT_EQ(peer.requests.back().data, (Bytes{0x1E, 1, 0x00, 0x00, 0x04, 0x12, 0x34, 0x00, 0x10}));

  struct {
    std::string route;
    Bytes reply;
    const char* text;
  } failures[] = {
      {"", {0x92, 0, 0, 0, 7}, "(7) Protected Register"},
      {"", {0xA2, 0, 34}, "(34) Write Protected"},
      {"", {0x86, 0, 0, 0}, "Write reply invalid"},
      {"1", {0x80, 0}, "Write reply invalid"},
  };
  // The failures cover an error status in an extended reply, an error reply, a reply opcode that
  // does not answer a write, and an odd-length reply route.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.text);
    g_route = f.route;
    g_reply = f.reply;
    EXPECT_EQ(LinkWriteRegisters(link.h, 3, 2, data), 0);
    EXPECT_EQ(Error(), f.text);
  }
  // With no answer the write fails with its own timeout text, distinct from the read's.
  peer.silent = true;
  EXPECT_EQ(LinkWriteRegisters(link.h, 3, 2, data), 0);
  EXPECT_EQ(Error(), "Write reply timeout");
}

TEST_F(SyMaxRequestTest, TunnelledReadOfInputRegisters) {
  g_keep_transaction = true;
  g_reply = {0x92, 0xBA, 0, 0, 0x04, 0x04, 0x00, 0x2A, 0x10, 0x01};
  EXPECT_EQ(LinkReadInputRegisters(link.h, 0, 300, 2, values), 2);
  // Input register 300 goes out as 0x012B (299) after drop 0 and Modbus function 4, with the count
  // 2 at the end.
  EXPECT_EQ(peer.requests.back().data, (Bytes{0x22, 0xBA, 0xD5, 0x00, 0x04, 0x01, 0x2B, 0x00, 0x02}));
  EXPECT_EQ(values[0], 0x002A);
  EXPECT_EQ(values[1], 0x1001);
  // The request carries the fixed 0xBA, so the handle's transaction counter stays at 0.
  EXPECT_EQ(link.h->transaction, 0);  // the fixed number leaves the counter alone

  struct {
    Bytes reply;
    const char* text;
  } failures[] = {
      {{0x92, 0xBA, 0, 0, 0x84, 0x02}, "Modbus error reply 2 ILLEGAL DATA ADDRESS"},
      {{0x92, 0xBA, 0, 0, 0x84, 0x0D}, "Modbus error reply 13 "},
      {{0x92, 0xBA, 0, 0, 0x07}, "(7) Protected Register"},
      {{0x86, 0xBA, 0, 0, 0, 1}, "Read reply invalid"},
  };
  // 0x84 is function 4 with its high bit set, a Modbus exception. Code 13 has no name, which
  // leaves the trailing space in the text.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.text);
    g_reply = f.reply;
    EXPECT_EQ(LinkReadInputRegisters(link.h, 0, 300, 2, values), 0);
    EXPECT_EQ(Error(), f.text);
  }
}

TEST_F(SyMaxRequestTest, NetToNetRouteGoesOutAsDigitPairsWithBit7OnTheSetupsFirstDrop) {
  LinkRoute setup;
  setup.count = 2;
  setup.drops[0] = 5;
  setup.drops[1] = 12;
  // MakeNetToNetRoute turns {5, 12} into {105, 5, 12}: a hop of 100 + 5 put in front.
  ASSERT_TRUE(MakeNetToNetRoute(setup, &link.h->route));
  link.h->net_to_net = 1;
  g_reply = {0x86, 0, 0, 0, 0, 1};
  g_route = "69";
  ASSERT_EQ(LinkReadRegisters(link.h, 1, 1, values), 1);
  // Each drop is sent as two hex digits: 105 as "69", 5 as "05" with bit 7 on the first digit
  // (0x30 | 0x80 = 0xB0), and 12 as "0C".
  const Bytes golden = {0x10, 0x01, 0x11, 0x36, 0x39, 0xB0, 0x35, 0x30, 0x43, 0x10,
                        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x03, 0x03};
  ASSERT_GE(peer.raw.size(), golden.size());
  EXPECT_EQ(Bytes(peer.raw.begin(), peer.raw.begin() + golden.size()), golden);
}

TEST(SyMaxRouteTest, NetToNetHopAndLimits) {
  struct {
    std::vector<uint16_t> setup;
    bool ok;
    std::vector<uint16_t> route;
  } cases[] = {
      {{5, 12}, true, {105, 5, 12}},
      {{100}, true, {0, 100}},
      {{199, 3}, true, {99, 199, 3}},
      {{}, true, {}},
      {{1, 2, 3, 4, 5, 6, 7}, true, {101, 1, 2, 3, 4, 5, 6, 7}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, false, {}},
  };
  // The hop is the first drop plus 100 when it is below 100, and minus 100 otherwise (199 gives
  // 99, 100 gives 0). An empty route stays empty, and 8 drops are refused because the hop would
  // make 9.
  for (const auto& c : cases) {
    LinkRoute in, out;
    in.count = static_cast<uint16_t>(c.setup.size());
    for (size_t i = 0; i < c.setup.size(); ++i) in.drops[i] = c.setup[i];
    ASSERT_EQ(MakeNetToNetRoute(in, &out), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(std::vector<uint16_t>(out.drops, out.drops + out.count), c.route);
  }
}

TEST(SyMaxRouteTest, ReplyRouteAreaValidity) {
  auto area = [](const std::string& s) {
    std::vector<uint8_t> a(kRouteAreaSize, 0);
    // The rest of the area stays zero, so a route without 0xFF 0xFF after its digits, such as
    // "0A", is invalid.
    for (size_t i = 0; i < s.size(); ++i) a[i] = static_cast<uint8_t>(s[i]);
    return a;
  };
  struct {
    std::string route;
    bool ok;
  } cases[] = {
      {"\xff\xff", true},     {"0A\xff\xff", true},  {"0a\xff\xff", true}, {"\xb0" "5\xff\xff", true},
      {"0\xff\xff", false},   {"0G\xff\xff", false}, {"0A", false},
      {"0102030405060708\xff\xff", true},
  };
  // The route needs an even number of hex digits. Lower case and digits with bit 7 set are
  // accepted, and 16 digits (8 drops) still pass.
  for (const auto& c : cases) EXPECT_EQ(RouteAreaValid(area(c.route).data()), c.ok) << c.route;
}

TEST_F(SyMaxRequestTest, IdleAbortEndsReadAndWriteWithItsOwnText) {
  peer.silent = true;
  // The idle routine asks for an abort on its first call, which ends the request before any
  // timeout.
  peer.abort_at_step = 1;
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, values), 0);
  EXPECT_EQ(Error(), "Application idle abort");
  EXPECT_EQ(peer.steps, 1);
  // steps is reset so the write's first idle call reaches the abort step again.
  peer.steps = 0;
  EXPECT_EQ(LinkWriteRegisters(link.h, 1, 1, values), 0);
  EXPECT_EQ(Error(), "Application idle abort");
}

TEST_F(SyMaxRequestTest, BufferShortageIsReportedOnceAndReclaimed) {
  // Replies that were never collected hold every buffer.
  {
    // Under the handle's lock, every pool buffer goes onto the send queue, so the next read finds
    // none free.
    std::lock_guard<std::mutex> g(link.h->lock);
    while (MessageBuffer* b = TakeFromPool()) link.h->send_queue.Put(b);
  }
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, values), 0);
  EXPECT_EQ(Error(), "Buffer shortage, try again");
  // The failed read took the queued buffers back, so this read finds one free and succeeds.
  g_reply = {0x86, 0, 0, 0, 0, 1};
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, values), 1);
}

}  // namespace
