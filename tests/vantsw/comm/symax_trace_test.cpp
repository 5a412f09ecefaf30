// The link trace of Sy/Max frames: exact wire bytes in both directions,
// damaged frames marked, control sequences on lines of their own, and the
// frames of a real exchange with the simulated module.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine_link.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/trace/link_trace.h"

using wire::Bytes;

namespace {

struct TraceLine {
  std::string link, direction, check;
  Bytes bytes;
};

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vant-trace-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
    std::string why;
    ASSERT_TRUE(LinkTraceStart(path_, &why)) << why;
  }
  void TearDown() override {
    LinkTraceStop();
    unlink(path_.c_str());
  }

  std::vector<TraceLine> Lines() const {
    std::vector<TraceLine> lines;
    std::ifstream in(path_);
    for (std::string text; std::getline(in, text);) {
      if (text.empty() || text[0] == '#') continue;
      std::istringstream words(text);
      std::string time;
      TraceLine line;
      words >> time >> line.link >> line.direction >> line.check;
      for (std::string hex; words >> hex;) line.bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
      lines.push_back(line);
    }
    return lines;
  }

  std::string path_;
};

std::string Show(const std::vector<TraceLine>& lines) {
  std::string s;
  for (const TraceLine& l : lines) {
    s += l.link + " " + l.direction + " " + l.check;
    for (uint8_t b : l.bytes) s += " " + std::to_string(b);
    s += "\n";
  }
  return s;
}

// Read of registers 9 and 10: its address 0x0010 is a DLE, doubled on the
// line; and the reply, whose value 0x0010 is doubled too.
const Bytes kRead = {0x00, 0x00, 0x00, 0x10, 0x00, 0x01};
const Bytes kReply = {0x86, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x10};

TEST_F(TraceTest, FramesBothWaysWithTheirControlSequencesAndDamageMarked) {
  MachineLink link;
  link.Queue(kRead);
  const Bytes sent = link.Wire();  // the frame, fills, then enquiries
  link.h->expected_transaction = 0;
  Bytes damaged = wire::Frame(wire::DC1, "", kReply);
  damaged.back() ^= 0x01;  // a check byte hit on the line
  link.Feed(wire::Cat({{0xFE, 0x10, 0x11}, damaged, {0xFE}, wire::Frame(wire::DC1, "", kReply)}));
  link.Wire();
  PutToPool(WaitReply(link.h, 0));

  const std::vector<TraceLine> lines = Lines();
  const Bytes frame = wire::Frame(wire::DC1, "", kRead);
  ASSERT_EQ(Bytes(sent.begin(), sent.begin() + frame.size()), frame);
  const struct {
    const char* direction;
    const char* check;
    Bytes bytes;
  } expected[] = {
      {"sent", "good", frame},
      {"sent", "-", {0x10, 0x05}},  // enquiries while the acknowledgement is awaited
  };
  ASSERT_GE(lines.size(), 2u) << Show(lines);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i].link, "symax");
    EXPECT_EQ(lines[i].direction, expected[i].direction) << Show(lines);
    EXPECT_EQ(lines[i].check, expected[i].check) << Show(lines);
    EXPECT_EQ(lines[i].bytes, expected[i].bytes) << Show(lines);
  }
  // After the enquiries: what came in and what the link answered.
  std::vector<TraceLine> rest;
  for (const TraceLine& l : lines)
    if (!(l.direction == "sent" && l.bytes == Bytes{0x10, 0x05})) rest.push_back(l);
  ASSERT_EQ(rest.size(), 6u) << Show(lines);
  EXPECT_EQ(rest[1].direction + rest[1].check, "recv-");  // the acknowledgement DLE DC1
  EXPECT_EQ(rest[1].bytes, (Bytes{0x10, 0x11}));
  // Each answer of the link follows the frame it answers.
  EXPECT_EQ(rest[2].direction + rest[2].check, "recvBAD");
  EXPECT_EQ(rest[2].bytes, damaged);
  EXPECT_EQ(rest[3].direction + rest[3].check, "sent-");
  EXPECT_EQ(rest[3].bytes, (Bytes{0x10, 0x15}));
  EXPECT_EQ(rest[4].direction + rest[4].check, "recvgood");
  EXPECT_EQ(rest[4].bytes, wire::Frame(wire::DC1, "", kReply));
  EXPECT_EQ(rest[5].direction + rest[5].check, "sent-");
  EXPECT_EQ(rest[5].bytes, (Bytes{0x10, 0x11}));
}

TEST_F(TraceTest, AFrameCutShortByTheNextIsMarkedAndNothingIsWrittenWhenOff) {
  MachineLink link;
  link.h->expected_transaction = 0;
  const Bytes good = wire::Frame(wire::DC2, "", kReply);
  link.Feed(wire::Cat({Bytes(good.begin(), good.begin() + 7), good}));
  std::vector<TraceLine> lines = Lines();
  ASSERT_EQ(lines.size(), 3u) << Show(lines);
  EXPECT_EQ(lines[0].check, "BAD");
  EXPECT_EQ(lines[0].bytes, Bytes(good.begin(), good.begin() + 7));
  EXPECT_EQ(lines[1].check, "good");
  EXPECT_EQ(lines[1].bytes, good);
  EXPECT_EQ(lines[2].direction, "sent");  // its acknowledgement, after it
  EXPECT_EQ(lines[2].bytes, (Bytes{0x10, 0x12}));

  LinkTraceStop();
  link.Feed(good);
  link.Wire();
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(TraceTest, ACrcCheckByteThatIsADleEndsTheFrameBothWays) {
  // Reply 0x86, transaction 7, value 0x0234: its CRC is 0x10BD, and the
  // DLE among the check bytes is not an escape.
  const Bytes data = {0x86, 0x07, 0x00, 0x00, 0x02, 0x34};
  const Bytes frame = wire::Frame(wire::DC1, "", data, true);
  ASSERT_EQ(frame[frame.size() - 2], 0x10);
  MachineLink sender;
  sender.h->tx_flags |= kTxCrc;
  sender.Queue(data);
  sender.Wire(frame.size());
  MachineLink receiver;
  receiver.h->tx_flags |= kTxCrc;
  receiver.h->expected_transaction = 7;
  receiver.Feed(frame);
  PutToPool(WaitReply(receiver.h, 0));
  const std::vector<TraceLine> lines = Lines();
  ASSERT_EQ(lines.size(), 3u) << Show(lines);
  EXPECT_EQ(lines[0].direction + lines[0].check, "sentgood");
  EXPECT_EQ(lines[0].bytes, frame);
  EXPECT_EQ(lines[1].direction + lines[1].check, "recvgood");
  EXPECT_EQ(lines[1].bytes, frame);
  EXPECT_EQ(lines[2].bytes, (Bytes{0x10, 0x11}));
}

// Register and count of a plain read request, as the simulator logs it.
std::string RequestOf(const Bytes& frame) {
  wire::Decoder decoder;
  decoder.Feed(frame);
  if (decoder.frames.size() != 1) return "not one frame";
  const Bytes& d = decoder.frames[0].data;
  if (d.size() != 6 || d[0] != 0x00) return "not a read";
  const unsigned address = (d[2] << 8) | d[3];
  return "READ " + std::to_string(address / 2 + 1) + " " + std::to_string(d[5] + 1);
}

TEST_F(TraceTest, AnExchangeWithTheSimulatorMatchesItsLog) {
  vantsim::SimOptions options;
  options.keep_log = true;
  options.verbose = true;
  options.faults.nak = 1;  // the first request is refused once and repeated
  vantsim::Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  ASSERT_TRUE(sim.Start());
  LinkHandle* h = LinkOpenSyMax(sim.DevicePath(), 0, LinkRoute{});
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(h, 9600, 1, 1, 500, 8), 1) << LinkLastError(h);
  uint16_t values[13];
  EXPECT_EQ(LinkReadRegisters(h, 1795, 3, values), 3) << LinkLastError(h);
  EXPECT_EQ(LinkReadRegisters(h, 8176, 13, values), 13) << LinkLastError(h);
  LinkClose(h);
  sim.Stop();

  std::vector<std::string> logged;
  for (const std::string& line : sim.Log().Lines())
    if (line.rfind("#", 0) != 0) logged.push_back(line);
  std::vector<std::string> sentRequests;
  Bytes last;
  int naks = 0, goodReplies = 0;
  const std::vector<TraceLine> lines = Lines();
  for (const TraceLine& l : lines) {
    EXPECT_EQ(l.link, "symax");
    if (l.direction == "sent" && l.check == "good") {
      if (l.bytes != last) sentRequests.push_back(RequestOf(l.bytes));  // a repeat is the same frame
      last = l.bytes;
    }
    if (l.direction == "recv" && l.bytes == Bytes{0x10, 0x15}) ++naks;
    if (l.direction == "recv" && l.check == "good") ++goodReplies;
    EXPECT_NE(l.check, "BAD") << Show(lines);
  }
  EXPECT_EQ(sentRequests, logged) << Show(lines);
  EXPECT_EQ(sentRequests, (std::vector<std::string>{"READ 1795 3", "READ 8176 13"}));
  EXPECT_GE(naks, 1) << Show(lines);  // the module repeats it for each enquiry
  EXPECT_EQ(goodReplies, 2) << Show(lines);
}

}  // namespace

namespace {

TEST_F(TraceTest, GatewayLinesBothWaysAsTheyWent) {
  MachineLink link;
  link.h->link_type = kLinkGateway;
  link.h->framing_mode = FramingMode::kLine;
  link.h->reply_expected = 1;
  const std::string command = "R 1025 2\r", reply = "12 34\r";
  link.Queue(Bytes(command.begin(), command.end()));
  link.Wire();
  link.Feed(Bytes(reply.begin(), reply.end()));
  PutToPool(WaitReply(link.h, 0));

  const std::vector<TraceLine> lines = Lines();
  ASSERT_EQ(lines.size(), 2u) << Show(lines);
  EXPECT_EQ(lines[0].link + lines[0].direction + lines[0].check, "gatewaysent-");
  EXPECT_EQ(lines[0].bytes, Bytes(command.begin(), command.end()));
  EXPECT_EQ(lines[1].link + lines[1].direction + lines[1].check, "gatewayrecv-");
  EXPECT_EQ(lines[1].bytes, Bytes(reply.begin(), reply.end()));
}

}  // namespace

namespace {

// A read of 10 registers at address 1 from slave 1, and its reply; then the
// same reply with its CRC hit, which is marked.
TEST_F(TraceTest, RtuFramesWithTheirCrcAndADamagedReplyMarked) {
  MachineLink link;
  link.h->link_type = kLinkModbusRtu;
  link.h->framing_mode = FramingMode::kModbusRtu;
  link.h->reply_expected = 1;
  link.Queue({0x03, 0x00, 0x00, 0x00, 0x0A}, std::string(1, '\x01'));
  const Bytes sent = link.Wire();
  const Bytes reply = {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
  link.Feed(reply);
  PutToPool(WaitReply(link.h, 0));
  Bytes damaged = reply;
  damaged.back() ^= 0x01;
  {
    std::lock_guard<std::mutex> g(link.h->lock);
    LineSilence(*link.h);  // the silence that ends a frame
  }
  link.Feed(damaged);

  const std::vector<TraceLine> lines = Lines();
  ASSERT_EQ(lines.size(), 3u) << Show(lines);
  EXPECT_EQ(lines[0].link + lines[0].direction + lines[0].check, "rtusentgood");
  EXPECT_EQ(lines[0].bytes, (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
  EXPECT_EQ(lines[0].bytes, sent);
  EXPECT_EQ(lines[1].direction + lines[1].check, "recvgood");
  EXPECT_EQ(lines[1].bytes, reply);
  EXPECT_EQ(lines[2].direction + lines[2].check, "recvBAD");
  EXPECT_EQ(lines[2].bytes, damaged);
}

}  // namespace

namespace {

// Frames traced while a link's lock is held reach the file only after the
// lock is released: the file's write never lengthens the time the receive
// machine holds the lock.
TEST_F(TraceTest, FramesTracedUnderTheLinkLockAreWrittenAfterIt) {
  MachineLink link;
  link.h->link_type = kLinkModbusRtu;
  link.h->framing_mode = FramingMode::kModbusRtu;
  link.h->route.count = 1;
  link.h->reply_expected = 1;
  const Bytes reply = {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
  {
    TraceDeferral trace;
    std::lock_guard<std::mutex> g(link.h->lock);
    for (uint8_t b : reply) ReceiveChar(*link.h, b);
    EXPECT_TRUE(Lines().empty());
  }
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].bytes, reply);
  EXPECT_EQ(Lines()[0].check, "good");
}

}  // namespace
