// The gateway's line framing and command texts, fed byte strings.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "machine_link.h"
#include "vantsw/comm/gateway/gateway_commands.h"
#include "vantsw/comm/gateway/gateway_framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

namespace {

wire::Bytes B(const std::string& s) { return wire::Bytes(s.begin(), s.end()); }

class LineFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.h->link_type = kLinkGateway;
    link.h->framing_mode = FramingMode::kLine;
    link.h->reply_expected = 1;
  }
  // Every line the receiver queued, as text.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(link.h->lock);
    while (MessageBuffer* b = link.h->reply_queue.Take()) {
      out.emplace_back(reinterpret_cast<const char*>(b->data), b->length);
      PutToPool(b);
    }
    return out;
  }
  MachineLink link;
};

TEST(GatewayCommandTest, CommandTexts) {
  LinkRoute route{2, {3, 10}};
  EXPECT_EQ(RouteCommand(route), "A 3 10\r");
  EXPECT_EQ(RouteCommand(LinkRoute{}), "A\r");
  EXPECT_EQ(ReadCommand(1025, 64), "R 1025 64\r");
  const uint16_t values[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
  EXPECT_EQ(WriteCommand(5, 5, values), "W 5 0 1 32767 4294934528 4294967295\r");
}

TEST(GatewayCommandTest, RoutesCompareOnlyTheirDrops) {
  LinkRoute a{2, {3, 10, 7}}, b{2, {3, 10, 9}};
  EXPECT_TRUE(SameRoute(a, b));
  b.drops[1] = 11;
  EXPECT_FALSE(SameRoute(a, b));
  EXPECT_FALSE(SameRoute(LinkRoute{}, LinkRoute{kNoRouteSent, {}}));
}

TEST(GatewayCommandTest, ReadReplies) {
  struct Case {
    std::string line;
    int count;
    int taken;
    std::vector<uint16_t> values;
  } cases[] = {
      {"1,2,3\r", 3, 3, {1, 2, 3}},
      {"1,2,3\r", 4, 3, {1, 2, 3}},
      {"1,2,3\r", 2, 2, {1, 2}},
      {"10 x 20;;30\r", 3, 3, {10, 20, 30}},
      {" 1 2\r", 2, 0, {}},       // a blank first
      {"-1 2\r", 2, 0, {}},       // a minus sign first
      {"65536 65537\r", 2, 2, {0, 1}},  // low 16 bits
      {"4294967295\r", 1, 1, {65535}},
      {"1 2\r3", 3, 2, {1, 2}},  // nothing after CR
      {"7 8\n", 2, 2, {7, 8}},   // any control character ends the last number
      {"7 8", 2, 1, {7}},        // a line cut inside a number loses it
      {"\r", 1, 0, {}},
      {"", 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " for " + std::to_string(c.count));
    uint16_t v[8] = {};
    const auto* p = reinterpret_cast<const uint8_t*>(c.line.data());
    ASSERT_EQ(ParseReadReply(p, c.line.size(), c.count, v), c.taken);
    EXPECT_EQ(std::vector<uint16_t>(v, v + c.taken), c.values);
  }
}

TEST_F(LineFramingTest, CommandsGoOutUnchangedAndTheirBufferComesBack) {
  const int pool = PoolSize();
  link.Queue(B("R 1025 64\r"));
  link.Queue(B("W 1 2\r"));
  EXPECT_EQ(link.Wire(), B("R 1025 64\rW 1 2\r"));
  EXPECT_EQ(PoolSize(), pool);
}

TEST_F(LineFramingTest, LinesEndAtAnyControlCharacter) {
  link.Feed(B("1,2\r"));
  link.Feed(B("\r\n"));       // the acknowledgement; its LF is no line of its own
  link.Feed({'5' | 0x80, '\t'});  // bit 7 cleared, TAB ends a line
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1,2\r", "\r", "5\t"}));
  link.Feed(B("ok\x1b"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"ok\x1b"});
}

TEST_F(LineFramingTest, LinesWithNoRequestWaitingAreDropped) {
  link.h->reply_expected = 0;
  link.Feed(B("stale 1 2 3\r"));
  link.h->reply_expected = 1;
  link.Feed(B("4\r"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"4\r"});
  EXPECT_EQ(PoolSize(), 3);
}

TEST_F(LineFramingTest, AnOverLongLineIsCutAndItsRestSkipped) {
  const std::string long_line = std::string(300, '7');
  link.Feed(B(long_line + "\r5\r"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(263, '7'), "5\r"}));
  // Exactly filling the buffer, then ended: the next line is kept.
  link.Feed(B(std::string(263, '8') + "\r6\r"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(263, '8'), "6\r"}));
}

TEST_F(LineFramingTest, WithNoFreeBufferTheLineIsReadPast) {
  MessageBuffer* held[3];
  for (auto& b : held) b = TakeFromPool();
  link.Feed(B("1 2 3\r"));
  for (auto* b : held) PutToPool(b);
  link.Feed(B("4\r"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"4\r"});
}

// The receiver keeps no timing: a reply is the same however the reads cut it.
TEST_F(LineFramingTest, SplitAnywhereGivesTheSameLines) {
  const std::vector<std::string> replies = {
      "\r\n", "1,2,3\r\n", "ERR 3\r", std::string(270, '9') + "\r\r", "\x82\xb1,\xb2\r"};
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply.substr(0, 20));
    link.Feed(B(reply));
    const auto whole = Lines();
    for (const char c : reply) link.Feed({static_cast<uint8_t>(c)});
    EXPECT_EQ(Lines(), whole) << "byte by byte";
    for (size_t at = 1; at < reply.size(); ++at) {
      link.Feed(B(reply.substr(0, at)));
      link.Feed(B(reply.substr(at)));
      ASSERT_EQ(Lines(), whole) << "split at " << at;
    }
  }
}

// Random bytes, with requests coming and going: every line parses within
// its length and no buffer is lost or queued twice.
TEST_F(LineFramingTest, RandomBytesLoseNoBuffer) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    link.h->reply_expected = rng() % 4 != 0;
    wire::Bytes bytes(rng() % 400);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 3 ? '0' + rng() % 12 : rng());
    link.Feed(bytes);
    for (const std::string& line : Lines()) {
      ASSERT_LE(line.size(), 263u);
      uint16_t v[128];
      ASSERT_LE(ParseReadReply(reinterpret_cast<const uint8_t*>(line.data()), line.size(), 128, v), 128);
    }
    if (rng() % 5 == 0) {
      std::lock_guard<std::mutex> g(link.h->lock);
      GatewayDropPartialLine(*link.h);
    }
  }
  {
    std::lock_guard<std::mutex> g(link.h->lock);
    GatewayDropPartialLine(*link.h);
  }
  EXPECT_EQ(PoolSize(), 3);
}

}  // namespace
