// The Sy/Max character machines, byte by byte, against frames written out
// by hand.
#include <gtest/gtest.h>

#include "machine_link.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

using wire::Bytes;

namespace {

// Read of registers 9 and 10 (byte address 0x0010: a DLE in the data),
// transaction 0, no route, first frame of the link (DC1).
const Bytes kReadReg9 = {0x00, 0x00, 0x00, 0x10, 0x00, 0x01};
const Bytes kReadReg9Checksum = {0x10, 0x01, 0x11, 0x10, 0x02, 0x00, 0x00, 0x00, 0x10,
                                 0x10, 0x00, 0x01, 0x10, 0x03, 0xA9};
const Bytes kReadReg9Crc = {0x10, 0x01, 0x11, 0x10, 0x02, 0x00, 0x00, 0x00, 0x10,
                            0x10, 0x00, 0x01, 0x10, 0x03, 0x66, 0x72};

// Reply 0x86, transaction 0, values 0x1234 and 0x0010.
const Bytes kReplyData = {0x86, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x10};
const Bytes kReplyChecksumDC2 = {0x10, 0x01, 0x12, 0x10, 0x02, 0x86, 0x00, 0x00, 0x00,
                                 0x12, 0x34, 0x00, 0x10, 0x10, 0x10, 0x03, 0xDD};
const Bytes kReplyCrcDC1 = {0x10, 0x01, 0x11, 0x10, 0x02, 0x86, 0x00, 0x00, 0x00,
                            0x12, 0x34, 0x00, 0x10, 0x10, 0x10, 0x03, 0xBC, 0xB4};

Bytes Fills(int n) { return Bytes(n, 0xFE); }

Bytes ReplyOf(const MessageBuffer* b) { return Bytes(b->data, b->data + b->length); }

TEST(SyMaxFrameTest, HandBuiltFramesMatchTheIndependentBuilder) {
  // Guards the test's own frame builder, which the other tests lean on.
  EXPECT_EQ(wire::Frame(wire::DC1, "", kReadReg9), kReadReg9Checksum);
  EXPECT_EQ(wire::Frame(wire::DC1, "", kReadReg9, true), kReadReg9Crc);
  EXPECT_EQ(wire::Frame(wire::DC2, "", kReplyData), kReplyChecksumDC2);
  EXPECT_EQ(wire::Frame(wire::DC1, "", kReplyData, true), kReplyCrcDC1);
}

struct TransmitCase {
  bool crc;
  Bytes expected;
};

class SyMaxTransmitTest : public ::testing::TestWithParam<TransmitCase> {};

TEST_P(SyMaxTransmitTest, DoublesDleInDataAndChecksBothCopiesThenFills) {
  MachineLink link;
  if (GetParam().crc) link.h->tx_flags |= kTxCrc;
  link.Queue(kReadReg9);
  Bytes expected = wire::Cat({GetParam().expected, Fills(10), {0x10, 0x05}});
  EXPECT_EQ(link.Wire(expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Checks, SyMaxTransmitTest,
                         ::testing::Values(TransmitCase{false, kReadReg9Checksum},
                                           TransmitCase{true, kReadReg9Crc}));

TEST(SyMaxTransmitTest, CrcCheckByteOfDleIsSentOnceAndAccepted) {
  // Reply 0x86 with transaction 7 and the value 0x0234: its CRC is 0x10BD.
  const Bytes data = {0x86, 0x07, 0x00, 0x00, 0x02, 0x34};
  const Bytes frame = {0x10, 0x01, 0x11, 0x10, 0x02, 0x86, 0x07, 0x00,
                       0x00, 0x02, 0x34, 0x10, 0x03, 0x10, 0xBD};
  ASSERT_EQ(wire::Frame(wire::DC1, "", data, true), frame);

  MachineLink sender;
  sender.h->tx_flags |= kTxCrc;
  sender.Queue(data);
  EXPECT_EQ(sender.Wire(frame.size() + 1), wire::Cat({frame, {0xFE}}));

  MachineLink receiver;
  receiver.h->tx_flags |= kTxCrc;
  receiver.h->expected_transaction = 7;
  receiver.Feed(frame);
  MessageBuffer* b = WaitReply(receiver.h, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ReplyOf(b), data);
  PutToPool(b);
  EXPECT_EQ(receiver.Wire(), (Bytes{0x10, 0x11}));
}

TEST(SyMaxReceiveTest, StoresDoubledDleOnceAndAcknowledgesWithTheFrameSequence) {
  for (bool crc : {false, true}) {
    SCOPED_TRACE(crc ? "crc" : "checksum");
    MachineLink link;
    if (crc) link.h->tx_flags |= kTxCrc;
    link.Feed(wire::Cat({Fills(3), crc ? kReplyCrcDC1 : kReplyChecksumDC2}));
    MessageBuffer* b = WaitReply(link.h, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ReplyOf(b), kReplyData);
    EXPECT_EQ(b->route[0], 0xFF);
    PutToPool(b);
    EXPECT_EQ(link.Wire(), (Bytes{0x10, static_cast<uint8_t>(crc ? 0x11 : 0x12)}));
  }
}

TEST(SyMaxReceiveTest, DamagedFramesAreAnsweredWithNakAndDropped) {
  Bytes bad_check = kReplyChecksumDC2;
  bad_check.back() ^= 1;
  Bytes bad_crc = kReplyCrcDC1;
  bad_crc[bad_crc.size() - 2] ^= 1;
  Bytes bad_seq = wire::Frame(0x13, "", kReplyData);
  Bytes long_route = wire::Frame(wire::DC1, "0102030405060708A", kReplyData);
  Bytes dle_stx_in_data = {0x10, 0x01, 0x11, 0x10, 0x02, 0x86, 0x10, 0x02};
  Bytes too_long = wire::Frame(wire::DC1, "", Bytes(264, 0x00));
  struct Case {
    const char* name;
    Bytes bytes;
    bool crc;
  } cases[] = {{"checksum", bad_check, false},   {"crc", bad_crc, true},
               {"sequence", bad_seq, false},     {"route of 17", long_route, false},
               {"DLE STX in data", dle_stx_in_data, false}, {"data of 264", too_long, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineLink link;
    if (c.crc) link.h->tx_flags |= kTxCrc;
    link.Feed(c.bytes);
    EXPECT_EQ(WaitReply(link.h, 0), nullptr);
    EXPECT_EQ(link.Wire(), (Bytes{0x10, 0x15}));
    EXPECT_EQ(PoolSize(), 3);
    // The link recovers: the next good frame is taken.
    link.Feed(c.crc ? kReplyCrcDC1 : kReplyChecksumDC2);
    MessageBuffer* b = WaitReply(link.h, 0);
    ASSERT_NE(b, nullptr);
    PutToPool(b);
  }
}

TEST(SyMaxReceiveTest, DleSohInsideAFrameDropsThePartialFrame) {
  MachineLink link;
  Bytes partial(kReplyChecksumDC2.begin(), kReplyChecksumDC2.begin() + 9);
  link.Feed(wire::Cat({partial, kReplyChecksumDC2}));
  MessageBuffer* b = WaitReply(link.h, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ReplyOf(b), kReplyData);
  PutToPool(b);
  EXPECT_EQ(WaitReply(link.h, 0), nullptr);
  EXPECT_EQ(PoolSize(), 3);  // the partial frame's buffer came back
}

TEST(SyMaxReceiveTest, DuplicateWithOldTransactionIsAcknowledgedButNotDelivered) {
  MachineLink link;
  link.h->expected_transaction = 1;
  link.Feed(kReplyChecksumDC2);  // carries transaction 0
  EXPECT_EQ(WaitReply(link.h, 0), nullptr);
  EXPECT_EQ(link.Wire(), (Bytes{0x10, 0x12}));
  EXPECT_EQ(PoolSize(), 3);
}

TEST(SyMaxReceiveTest, NoFreeBufferIsAnsweredBusy) {
  MachineLink link;
  std::vector<MessageBuffer*> held;
  while (MessageBuffer* b = TakeFromPool()) held.push_back(b);
  link.Feed(kReplyChecksumDC2);
  EXPECT_EQ(WaitReply(link.h, 0), nullptr);
  EXPECT_EQ(link.Wire(), (Bytes{0x10, 0x16}));
  for (MessageBuffer* b : held) PutToPool(b);
}

TEST(SyMaxReceiveTest, EnquiryRepeatsTheLastAcknowledgement) {
  MachineLink link;
  link.Feed({0x10, 0x05});
  EXPECT_EQ(link.Wire(), (Bytes{0x10, 0x15}));  // nothing received yet: NAK
  link.Feed(kReplyChecksumDC2);
  PutToPool(WaitReply(link.h, 0));
  EXPECT_EQ(link.Wire(), (Bytes{0x10, 0x12}));
  link.Feed({0xFE, 0x10, 0x05});
  EXPECT_EQ(link.Wire(), (Bytes{0x10, 0x12}));
}

// The transmitter after its frame, waiting for the acknowledgement. Writes
// of one byte, so that the pump holds no bytes gathered ahead.
class SyMaxAwaitAckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.h->chunk_size = 1;
    link.Queue(kReadReg9);
    ASSERT_EQ(link.Wire(kReadReg9Checksum.size()), kReadReg9Checksum);
  }
  // What the far end sees next, up to max bytes.
  wire::Decoder Next(size_t max = 100) {
    wire::Decoder d;
    d.Feed(link.Wire(max));
    return d;
  }
  MachineLink link;
};

TEST_F(SyMaxAwaitAckTest, NoPeerGivesUpAfter32EnquiriesAndKeepsTheSequence) {
  Bytes expected;
  for (int i = 0; i < 32; ++i) expected = wire::Cat({expected, Fills(10), {0x10, 0x05}});
  expected = wire::Cat({expected, Fills(10)});
  EXPECT_EQ(link.Wire(), expected);  // then nothing more
  EXPECT_EQ(PoolSize(), 3);
  EXPECT_EQ(link.h->seq_char, 0x11);
  link.Queue(kReadReg9);  // the next frame goes out with DC1 again
  EXPECT_EQ(link.Wire(kReadReg9Checksum.size()), kReadReg9Checksum);
}

TEST_F(SyMaxAwaitAckTest, AcknowledgementEndsTheFrameAndTogglesTheSequence) {
  link.Feed({0xFE, 0x10, 0x11});
  EXPECT_EQ(link.Wire(), Bytes{0xFE});  // the one byte gathered before it
  EXPECT_EQ(PoolSize(), 3);
  link.Queue(kReadReg9);
  EXPECT_EQ(link.Wire(kReadReg9Checksum.size()), wire::Frame(wire::DC2, "", kReadReg9));
}

TEST_F(SyMaxAwaitAckTest, AcknowledgementInsideAnIncomingFrameLeavesThatFrameIntact) {
  Bytes frame = kReplyChecksumDC2;
  frame.insert(frame.begin() + 7, {0x10, 0x11});  // between two data bytes
  link.Feed(frame);
  MessageBuffer* b = WaitReply(link.h, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ReplyOf(b), kReplyData);
  PutToPool(b);
  EXPECT_EQ(link.h->seq_char, 0x12);  // our frame counts as acknowledged
  wire::Decoder far = Next();
  EXPECT_EQ(far.controls, (Bytes{0x12}));  // and theirs is acknowledged
  EXPECT_TRUE(far.frames.empty());
  EXPECT_LE(far.fills, 1);
}

TEST_F(SyMaxAwaitAckTest, WrongSequenceOrNakRetransmitsEightTimesThenDrops) {
  for (Bytes answer : {Bytes{0x10, 0x15}, Bytes{0x10, 0x12}}) {
    SCOPED_TRACE(answer[1]);
    for (int retry = 0; retry < 8; ++retry) {
      link.Feed(answer);
      wire::Decoder far = Next(kReadReg9Checksum.size() + 1);
      ASSERT_EQ(far.frames.size(), 1u) << "retry " << retry;
      EXPECT_EQ(far.frames[0].seq, 0x11);  // same sequence character
      EXPECT_TRUE(far.frames[0].check_ok);
    }
    link.Feed(answer);
    EXPECT_TRUE(Next().frames.empty());
    EXPECT_EQ(link.h->tx_state, 0);
    EXPECT_EQ(PoolSize(), 3);
    link.Queue(kReadReg9);
    ASSERT_EQ(link.Wire(kReadReg9Checksum.size()), kReadReg9Checksum);
  }
}

TEST(SyMaxTransmitTest, ALateNakWhileTheFrameGoesOutIsIgnored) {
  MachineLink link;
  link.h->chunk_size = 1;
  link.Queue(kReadReg9);
  Bytes out = link.Wire(4);
  link.Feed({0x10, 0x15});  // answers an enquiry about an earlier sending
  out = wire::Cat({out, link.Wire(kReadReg9Checksum.size() - 4)});
  EXPECT_EQ(out, kReadReg9Checksum);  // the frame went out whole, once
  EXPECT_EQ(link.h->retry_count, 8);
  link.Feed({0x10, 0x15});  // a NAK after it does send it again
  wire::Decoder far;
  far.Feed(link.Wire(kReadReg9Checksum.size() + 1));
  EXPECT_EQ(far.frames.size(), 1u);
  EXPECT_EQ(link.h->retry_count, 7);
}

TEST_F(SyMaxAwaitAckTest, BusyRetransmitsWithRetriesRestored) {
  for (int i = 0; i < 5; ++i) {
    link.Feed({0x10, 0x15});
    link.Wire(kReadReg9Checksum.size() + 1);
  }
  EXPECT_EQ(link.h->retry_count, 3);
  link.Feed({0x10, 0x16});
  EXPECT_EQ(Next(kReadReg9Checksum.size() + 1).frames.size(), 1u);
  EXPECT_EQ(link.h->retry_count, 7);
}

TEST(SyMaxTransmitTest, AcknowledgementNeverSplitsAControlSequence) {
  // Byte-sized writes, and an acknowledgement falling due after every
  // possible byte of the outgoing frame (inside DLE pairs, between ETX and
  // the check): the far end must still see one good frame and one DC2.
  for (bool crc : {false, true}) {
    const Bytes frame = crc ? kReadReg9Crc : kReadReg9Checksum;
    for (size_t cut = 0; cut < frame.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << (crc ? "crc" : "checksum") << " cut " << cut);
      MachineLink link;
      link.h->chunk_size = 1;
      if (crc) link.h->tx_flags |= kTxCrc;
      link.Queue(kReadReg9);
      Bytes out = link.Wire(cut);
      link.Feed(crc ? kReplyCrcDC1 : kReplyChecksumDC2);
      PutToPool(WaitReply(link.h, 0));
      out = wire::Cat({out, link.Wire(frame.size() + 2 - cut)});
      wire::Decoder far(crc);
      far.Feed(out);
      ASSERT_EQ(far.frames.size(), 1u);
      EXPECT_TRUE(far.frames[0].check_ok);
      EXPECT_EQ(far.frames[0].data, kReadReg9);
      EXPECT_EQ(far.controls, (Bytes{static_cast<uint8_t>(crc ? 0x11 : 0x12)}));
    }
  }
}

}  // namespace
