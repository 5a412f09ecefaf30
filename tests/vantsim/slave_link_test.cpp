// The slave's line behaviour: damaged input, recovery, acknowledgements in
// both directions, enquiries, retransmission and busy.

#include <gtest/gtest.h>

#include <random>

#include "slave_harness.h"

namespace vantsim::testing {
namespace {

const Bytes kRead1025{0x00, 0x07, 0x08, 0x00, 0x00, 0x00};  // t = 7

Bytes ReplyTo(std::uint8_t seq, std::uint8_t t) {
  return MasterFrame(seq, {}, {0x86, t, 0x08, 0x00, 0x00, 0x00});
}

// Bad input of every kind; after each the line must serve the next good
// request normally.
TEST(SlaveLink, RecoversFromBadInput) {
  const Bytes good = MasterFrame(0x11, {}, kRead1025);
  Bytes bad_check = good;
  bad_check.back() ^= 0x01;
  Bytes too_long_route = MasterFrame(0x11, Bytes(18, '1'), kRead1025);
  Bytes too_long_data = MasterFrame(0x11, {}, Bytes(264, 0x00));
  struct Case {
    const char* name;
    Bytes input;
    Bytes answer;  // what the slave says to the bad input alone
  } cases[] = {
      {"line noise and fill bytes", {0xFE, 0xFE, 0x00, 0x41, 0x03, 0xFF, 0x02}, {}},
      {"half a frame, then silence", Bytes(good.begin(), good.begin() + 8), {}},
      {"wrong check", bad_check, kNak},
      {"bad sequence character", {0x10, 0x01, 0x13, 0x10, 0x02}, kNak},
      {"route of 18 characters", too_long_route, kNak},
      {"264 data bytes", too_long_data, kNak},
      {"DLE followed by a stray byte in the data", {0x10, 0x01, 0x11, 0x10, 0x02, 0x00, 0x10, 0x41}, kNak},
      {"DLE ETX inside the route", {0x10, 0x01, 0x11, 0x30, 0x10, 0x03}, kNak},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlaveHarness h;
    h.Feed(c.input);
    EXPECT_EQ(h.Drain(), c.answer);
    EXPECT_TRUE(h.Requests().empty());
    // A half frame is abandoned by the next DLE SOH.
    h.Feed(good);
    EXPECT_EQ(h.Drain(), Concat({kAckDC1, ReplyTo(0x11, 7)}));
    EXPECT_EQ(h.Requests(), std::vector<std::string>{"READ 1025 1"});
  }
}

// Random line noise, rich in the protocol's own control bytes: nothing may
// crash or wedge the receiver; two fill bytes and a good frame always get
// through.
TEST(SlaveLink, SurvivesRandomNoise) {
  std::mt19937 rng(12345);
  const std::uint8_t alphabet[] = {0x10, 0x01, 0x02, 0x03, 0x05, 0x11, 0x12, 0x15, 0x16,
                                   0xFE, 0xFF, 0x00, 0x30, 0x41, 0x86};
  for (int round = 0; round < 500; ++round) {
    SlaveHarness h;
    Bytes noise;
    for (int i = 0; i < 300; ++i)
      noise.push_back(rng() % 4 ? alphabet[rng() % sizeof alphabet] : static_cast<std::uint8_t>(rng()));
    h.Feed(noise);
    h.Drain();
    h.Elapse();
    h.Drain();
    h.Feed({0xFE, 0xFE});
    h.Feed(MasterFrame(0x11, {}, {0x00, 0x44, 0x08, 0x00, 0x00, 0x00}));
    h.Drain();
    ASSERT_FALSE(h.Requests().empty()) << round;
    ASSERT_EQ(h.Requests().back(), "READ 1025 1") << round;
  }
}

TEST(SlaveLink, DleSohRestartsAFrame) {
  SlaveHarness h;
  const Bytes good = MasterFrame(0x12, {}, kRead1025);
  h.Feed(Concat({Bytes(good.begin(), good.begin() + 9), good}));
  EXPECT_EQ(h.Drain(), Concat({kAckDC2, ReplyTo(0x11, 7)}));
  EXPECT_EQ(h.Requests().size(), 1u);
}

TEST(SlaveLink, EnquiryRepeatsTheLastAcknowledgement) {
  SlaveHarness h;
  h.Feed(kEnq);
  EXPECT_EQ(h.Drain(), kNak);  // nothing acknowledged yet
  h.Feed(MasterFrame(0x12, {}, kRead1025));
  h.Drain();
  h.Feed(kEnq);
  EXPECT_EQ(h.Drain(), kAckDC2);
}

// The byte counts a benchmark turns into wire time: each request and each
// reply frame once, with nothing of the control sequences around them.
TEST(SlaveLink, CountsTheLineBytesOfFramesServedOnce) {
  SlaveHarness h;
  const Bytes request = MasterFrame(0x11, {}, kRead1025);
  Bytes with_ack_inside = request;
  with_ack_inside.insert(with_ack_inside.begin() + 5, kAckDC2.begin(), kAckDC2.end());
  h.Feed(with_ack_inside);
  h.Drain();
  h.Feed(request);  // the same frame again: served once, counted once
  h.Drain();
  EXPECT_EQ(h.link.Stats().request_bytes, static_cast<long>(request.size()));
  EXPECT_EQ(h.link.Stats().reply_bytes, static_cast<long>(ReplyTo(0x11, 7).size()));
  EXPECT_EQ(h.link.Stats().duplicates, 1);
}

TEST(SlaveLink, AcknowledgedReplyTogglesTheSequence) {
  SlaveHarness h;
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  EXPECT_EQ(h.Drain(), Concat({kAckDC1, ReplyTo(0x11, 7)}));
  h.Feed(kAckDC1);
  EXPECT_EQ(h.link.NextDeadline(), -1);
  h.Feed(MasterFrame(0x12, {}, kRead1025));
  EXPECT_EQ(h.Drain(), Concat({kAckDC2, ReplyTo(0x12, 7)}));
}

TEST(SlaveLink, AcknowledgementInsideAnIncomingFrame) {
  SlaveHarness h;
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Drain();
  // The master acknowledges our reply in the middle of its next request.
  const Bytes next = MasterFrame(0x12, {}, {0x00, 0x08, 0x08, 0x00, 0x00, 0x00});
  h.Feed(Concat({Bytes(next.begin(), next.begin() + 7), kAckDC1, Bytes(next.begin() + 7, next.end())}));
  EXPECT_EQ(h.Drain(), Concat({kAckDC2, ReplyTo(0x12, 8)}));
  EXPECT_EQ(h.link.Stats().acked, 1);
  EXPECT_EQ(h.link.Stats().damaged, 0);
}

TEST(SlaveLink, NakAndWrongAcknowledgementResendTheSameFrame) {
  SlaveHarness h;
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Drain();
  h.Feed(kNak);
  EXPECT_EQ(h.Drain(), ReplyTo(0x11, 7));
  h.Feed(kAckDC2);  // the sequence character of some other frame
  EXPECT_EQ(h.Drain(), ReplyTo(0x11, 7));
  h.Feed(kAckDC1);
  EXPECT_EQ(h.link.Stats().acked, 1);
  EXPECT_EQ(h.Requests().size(), 1u);  // served once, sent three times
}

TEST(SlaveLink, RepeatedFrameIsAcknowledgedButServedOnce) {
  SlaveHarness h;
  const Bytes write = MasterFrame(0x11, {}, {0x02, 0x03, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF});
  h.Feed(write);
  h.Feed(write);  // our acknowledgement was lost: the master sends it again
  const Bytes out = h.Drain();
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Concat({kAckDC1, kAckDC1}));
  EXPECT_EQ(h.Requests(), std::vector<std::string>{"WRITE 1 1"});
  // The same sequence character with another message is a new request
  // (a master that reopened its link starts again with DC1).
  h.Feed(kAckDC1);
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Drain();
  EXPECT_EQ(h.Requests().size(), 2u);
}

TEST(SlaveLink, GivesUpAfterEightRetransmissions) {
  SlaveHarness h;
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Drain();
  for (int i = 0; i < 8; ++i) {
    h.Feed(kNak);
    EXPECT_EQ(h.Drain(), ReplyTo(0x11, 7));
  }
  h.Feed(kNak);
  EXPECT_TRUE(h.Drain().empty());
  EXPECT_EQ(h.link.Stats().given_up, 1);
  // The sequence character did not move: the next reply still uses DC1.
  h.Feed(MasterFrame(0x12, {}, kRead1025));
  EXPECT_EQ(h.Drain(), Concat({kAckDC2, ReplyTo(0x11, 7)}));
}

TEST(SlaveLink, SilentMasterGetsEnquiriesThenTheReplyIsDropped) {
  SlaveHarness h;
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Drain();
  for (int i = 0; i < 10; ++i) {
    h.Elapse();
    EXPECT_EQ(h.Drain(), kEnq);
  }
  h.Elapse();
  EXPECT_TRUE(h.Drain().empty());
  EXPECT_EQ(h.link.NextDeadline(), -1);
  EXPECT_EQ(h.link.Stats().given_up, 1);
}

TEST(SlaveLink, AnswerToOurEnquiryCompletesTheReply) {
  SlaveHarness h;
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Drain();
  h.Elapse();
  EXPECT_EQ(h.Drain(), kEnq);
  h.Feed(kAckDC1);  // the master repeats its acknowledgement
  EXPECT_EQ(h.link.Stats().acked, 1);
  EXPECT_EQ(h.link.NextDeadline(), -1);
}

TEST(SlaveLink, ControlSequencesNeverSplitAPairOrTheCheck) {
  SlaveHarness h;
  h.image.Set(1025, 0x1010);  // a value whose bytes are doubled in the reply
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  Bytes out;
  // Take the acknowledgement and the reply up to the first DLE of the data.
  for (int i = 0; i < 2 + 10; ++i) out.push_back(static_cast<std::uint8_t>(h.link.NextByte(h.now)));
  ASSERT_EQ(out.back(), 0x10);
  h.Feed(kEnq);  // an acknowledgement falls due right now
  EXPECT_EQ(h.link.NextByte(h.now), 0x10);  // the doubled DLE first
  EXPECT_EQ(h.link.NextByte(h.now), 0x10);  // then DLE of the control sequence
  EXPECT_EQ(h.link.NextByte(h.now), 0x11);
  // Up to DLE ETX, then ask again: the check must follow ETX directly.
  int b;
  Bytes rest;
  while ((b = h.link.NextByte(h.now)) != 0x03) rest.push_back(static_cast<std::uint8_t>(b));
  h.Feed(kEnq);
  const Bytes reply = MasterFrame(0x11, {}, {0x86, 0x07, 0x08, 0x00, 0x10, 0x10});
  EXPECT_EQ(h.link.NextByte(h.now), reply.back());
  EXPECT_EQ(h.Drain(), kAckDC1);
}

TEST(SlaveLink, BusyIsAnsweredWithSynAndRepeatedOnEnquiry) {
  SlaveHarness h;
  h.link.SetFaults({.busy = 1});
  const Bytes request = MasterFrame(0x11, {}, kRead1025);
  h.Feed(request);
  EXPECT_EQ(h.Drain(), kSyn);
  h.Feed(kEnq);
  EXPECT_EQ(h.Drain(), kSyn);
  EXPECT_TRUE(h.Requests().empty());
  h.Feed(request);  // the master sends it again
  EXPECT_EQ(h.Drain(), Concat({kAckDC1, ReplyTo(0x11, 7)}));
}

TEST(SlaveLink, TooManyUnacknowledgedRepliesMakeItBusy) {
  symax::LinkConfig config;
  config.max_pending = 2;
  SlaveHarness h(config);
  // Replies are never acknowledged, so they pile up.
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  h.Feed(MasterFrame(0x12, {}, kRead1025));
  h.Feed(MasterFrame(0x11, {}, kRead1025));
  const Bytes out = h.Drain();
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), Concat({kAckDC1, kAckDC2, kSyn}));
  EXPECT_EQ(h.Requests().size(), 2u);
}

TEST(SlaveLink, NakAndIgnoreFaults) {
  SlaveHarness h;
  h.link.SetFaults({.nak = 1, .ignore = 1});
  const Bytes request = MasterFrame(0x11, {}, kRead1025);
  h.Feed(request);
  EXPECT_TRUE(h.Drain().empty());  // ignored
  h.Feed(request);
  EXPECT_EQ(h.Drain(), kNak);
  h.Feed(request);
  EXPECT_EQ(h.Drain(), Concat({kAckDC1, ReplyTo(0x11, 7)}));
}

}  // namespace
}  // namespace vantsim::testing
