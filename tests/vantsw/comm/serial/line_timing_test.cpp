// What the transport does with time: bytes reach the receive machine as they
// are read, however the line splits them, and an acknowledgement that comes
// while our own paced write is on the line is acted on before it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pty_peer.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/link_handle.h"

using wire::Bytes;

namespace {

// A reply with a doubled DLE in its values, so that some splits fall
// between the two halves of a DLE pair.
const Bytes kReplyData = {0x86, 0, 0, 0, 0x10, 0x10, 0x00, 0x02, 0x12, 0x34};

Bytes AckAndReply(const wire::Received& r) {
  return wire::Cat({PtyPeer::Ack(r), PtyPeer::Reply(r, kReplyData)});
}

class LineTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLinkState();
    link = LinkOpenSyMax(peer.Path(), 0, LinkRoute{});
    ASSERT_NE(link, nullptr) << LinkOpenLastError();
  }
  void TearDown() override {
    if (link) {
      EXPECT_EQ(LinkClose(link), 1);
    }
    ResetLinkState();
  }
  PtyPeer peer;
  LinkHandle* link = nullptr;
};

// How the far end hands its answer to the line: the split position, or 0
// for whole, or -1 for one byte at a time.
PtyPeer* g_far = nullptr;
int g_split = 0;

Bytes SplitAnswer(const wire::Received& r) {
  Bytes all = AckAndReply(r);
  // The pauses only make separate reads likely on our side; nothing here
  // depends on how long they are.
  if (g_split < 0) {
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      g_far->Send({all[i]});
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return {all.back()};
  }
  if (g_split == 0) return all;
  g_far->Send(Bytes(all.begin(), all.begin() + g_split));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return Bytes(all.begin() + g_split, all.end());
}

TEST_F(LineTimingTest, TheSameReplyWholeByteByByteOrSplitAnywhereGivesTheSameResult) {
  ASSERT_EQ(LinkSetParameters(link, 19200, 1, 1, 200, 8), 1);
  g_far = &peer;
  peer.SetScript(SplitAnswer);
  const int answer_size = static_cast<int>(AckAndReply(wire::Received{0x11, "", {0, 0}, true}).size());
  int requests = 0;
  for (int split = -1; split < answer_size; ++split) {
    SCOPED_TRACE(split);
    g_split = split;
    uint16_t v[3] = {};
    ASSERT_EQ(LinkReadRegisters(link, 7, 3, v), 3) << LinkLastError(link);
    ++requests;
    EXPECT_EQ(v[0], 0x1010);
    EXPECT_EQ(v[1], 0x0002);
    EXPECT_EQ(v[2], 0x1234);
  }
  // Every request went out once: no acknowledgement was missed or late.
  auto frames = peer.Frames();
  ASSERT_EQ(static_cast<int>(frames.size()), requests);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i].seq, frames[i - 1].seq) << i;
}

TEST_F(LineTimingTest, AnAcknowledgementDuringOurPacedWriteIsHandledBeforeTheWriteEnds) {
  // At 110 baud a byte is on the line for 100 ms. The far end answers as
  // soon as it has our frame (a pty delivers each piece the moment it is
  // written), while the end of the frame is still on the line: the
  // acknowledgement must be taken in before the next piece is gathered, so
  // not one fill byte follows the frame. A link that reads only once its
  // write is over gathers fill bytes first.
  ASSERT_EQ(LinkSetParameters(link, 110, 1, 1, 1000, 8), 1);
  peer.SetScript(AckAndReply);
  uint16_t v[3] = {};
  ASSERT_EQ(LinkReadRegisters(link, 7, 3, v), 3) << LinkLastError(link);
  EXPECT_EQ(v[2], 0x1234);
  // Our acknowledgement of the reply ends what we send.
  Bytes sent;
  for (int i = 0; i < 200; ++i) {
    auto log = peer.Log();
    sent.clear();
    for (const auto& seen : log) sent.push_back(seen.byte);
    if (sent.size() >= 2 && sent[sent.size() - 2] == wire::DLE && sent.back() == wire::DC1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const Bytes frame = wire::Frame(wire::DC1, "", {0x00, 0x00, 0x00, 0x0C, 0x00, 0x02});
  ASSERT_GE(sent.size(), frame.size() + 2);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + static_cast<long>(frame.size())), frame);
  const Bytes after(sent.begin() + static_cast<long>(frame.size()), sent.end() - 2);
  for (uint8_t b : after) EXPECT_EQ(b, wire::FILL);
  EXPECT_TRUE(after.empty()) << after.size() << " fill bytes";
}

// A framing that ends frames on silence (as Modbus RTU does) is told when
// the line has been quiet for 3.5 characters after bytes came, and only
// then; the bytes themselves still arrive as they are read.
std::vector<size_t> g_boundaries;
size_t g_received = 0;

TEST(LineSilenceTest, AFramingThatWantsSilenceIsToldWhereTheLineFellQuiet) {
  static const Framing kSilenceFraming = {
      [](LinkHandle&) { return static_cast<int>(kNoByte); },
      [](LinkHandle&, uint8_t) { ++g_received; },
      [](LinkHandle&) { g_boundaries.push_back(g_received); },
      nullptr,
      false};
  ResetLinkState();
  SetFramingForTests(FramingMode::kModbusRtu, &kSilenceFraming);
  g_boundaries.clear();
  g_received = 0;
  PtyPeer peer;
  LinkHandle* link = LinkOpenModbusRtu(peer.Path(), 1);
  ASSERT_NE(link, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(link, 9600, 1, 1, 50, 8), 1);  // 3.5 characters: 4 ms
  auto wait_for = [&](size_t boundaries) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> g(link->lock);
        if (g_boundaries.size() >= boundaries) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  peer.Send({1, 2, 3});
  wait_for(1);
  peer.Send({4, 5});
  wait_for(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // no silence without bytes
  {
    std::lock_guard<std::mutex> g(link->lock);
    EXPECT_EQ(g_boundaries, (std::vector<size_t>{3, 5}));
  }
  EXPECT_EQ(LinkClose(link), 1);
  SetFramingForTests(FramingMode::kModbusRtu, nullptr);
  ResetLinkState();
}

}  // namespace
