// Modbus RTU and ASCII requests through the character machines: the frames
// they send, and how each kind of reply (good, exception, other slave,
// damaged, merged, garbage, overlong) ends the request.
#include <gtest/gtest.h>

#include <string>

#include "modbus_machine.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_failure.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/modbus/modbus_framing.h"

using mbwire::Bytes;

namespace {

const std::vector<uint16_t> kTen = {0x0102, 0x0304, 0xA0B0, 0, 0xFFFF, 7, 8, 9, 10, 0x8000};

Bytes Frame(bool rtu, const Bytes& body, bool lower = false) {
  return rtu ? mbwire::Rtu(body) : mbwire::Ascii(body, lower);
}

Bytes WithAddress(uint8_t address, const Bytes& pdu) {
  Bytes b = {address};
  b.insert(b.end(), pdu.begin(), pdu.end());
  return b;
}

TEST(ModbusSerialGoldenTest, ReadOfTenRegistersAtOneFromSlaveOne) {
  {
    ModbusMachine m(kLinkModbusRtu);
    uint16_t v[10];
    m.h->reply_timeout = 2;
    LinkReadRegisters(m.h, 1, 10, v);
    ASSERT_EQ(m.raw.size(), 1u);
    EXPECT_EQ(m.raw[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
  }
  {
    ModbusMachine m(kLinkModbusAscii);
    uint16_t v[10];
    m.h->reply_timeout = 2;
    LinkReadRegisters(m.h, 1, 10, v);
    ASSERT_EQ(m.raw.size(), 1u);
    EXPECT_EQ(std::string(m.raw[0].begin(), m.raw[0].end()), ":01030000000AF2\r\n");
  }
}

TEST(ModbusSerialGoldenTest, RequestPdusOfEveryFunction) {
  const uint16_t values[2] = {0x1234, 0xABCD};
  ModbusMachine m(kLinkModbusRtu, 17);
  m.h->reply_timeout = 1;
  uint16_t v[2];
  LinkReadInputRegisters(m.h, 0, 60000, 2, v);
  LinkWriteRegisters(m.h, 1025, 2, values);
  LinkWriteInputRegisters(m.h, 3, 2, values);
  ASSERT_EQ(m.requests.size(), 3u);
  EXPECT_EQ(m.requests[0], (Bytes{17, 0x04, 0xEA, 0x5F, 0x00, 0x02}));
  EXPECT_EQ(m.requests[1], (Bytes{17, 0x10, 0x04, 0x00, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD}));
  EXPECT_EQ(m.requests[2], (Bytes{17, 0x15, 11, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x12, 0x34, 0xAB, 0xCD}));
}

// Each reply script against a read of 10 registers at 1 from slave 1.
struct ReplyCase {
  const char* name;
  std::function<std::vector<Bytes>(bool rtu)> reply;
  int result;
  const char* text;  // last-error text after a failure
};

TEST(ModbusSerialRepliesTest, EachReplyEndsTheReadWithItsTextAndTheNextReadWorks) {
  const Bytes good = WithAddress(1, mbwire::ReadReply(0x03, kTen));
  const ReplyCase cases[] = {
      {"good", [&](bool rtu) { return std::vector<Bytes>{Frame(rtu, good)}; }, 10, ""},
      {"exception 2",
       [](bool rtu) { return std::vector<Bytes>{Frame(rtu, {0x01, 0x83, 0x02})}; }, 0,
       "Modbus error reply 2 ILLEGAL DATA ADDRESS"},
      {"exception 20 has no text",
       [](bool rtu) { return std::vector<Bytes>{Frame(rtu, {0x01, 0x83, 20})}; }, 0, "Modbus error reply 20 "},
      {"other slave",
       [&](bool rtu) { return std::vector<Bytes>{Frame(rtu, WithAddress(2, mbwire::ReadReply(0x03, kTen)))}; }, 0,
       "Read reply had wrong drop"},
      {"other function",
       [&](bool rtu) { return std::vector<Bytes>{Frame(rtu, WithAddress(1, mbwire::ReadReply(0x04, kTen)))}; }, 0,
       "Read reply had wrong opcode"},
      {"short byte count",
       [](bool rtu) { return std::vector<Bytes>{Frame(rtu, WithAddress(1, mbwire::ReadReply(0x03, {1, 2})))}; }, 0,
       "Reply length 4 doesn't match query 10"},
      {"bad check",
       [&](bool rtu) {
         Bytes f = Frame(rtu, good);
         f[rtu ? f.size() - 1 : f.size() - 3] ^= 0x01;
         return std::vector<Bytes>{f};
       },
       0, "No reply to read command"},
      {"half a frame",
       [&](bool rtu) {
         Bytes f = Frame(rtu, good);
         f.resize(f.size() / 2);
         return std::vector<Bytes>{f};
       },
       0, "No reply to read command"},
      {"our address alone, silence, then the reply",
       [&](bool rtu) { return std::vector<Bytes>{{0x01}, Frame(rtu, good)}; }, 10, ""},
      {"a function code alone, silence, then the reply",
       [&](bool rtu) { return std::vector<Bytes>{{0x03}, Frame(rtu, good)}; }, 10, ""},
      {"garbage, silence, then the reply",
       [&](bool rtu) { return std::vector<Bytes>{{0x07, 0x99, 0x03, 0xFF, 0x31}, Frame(rtu, good)}; }, 10, ""},
      {"garbage run into the reply", [&](bool rtu) {
         Bytes f = {0x07, 0x99, 0x00};
         Bytes g = Frame(rtu, good);
         f.insert(f.end(), g.begin(), g.end());
         // ASCII resynchronises on the colon, RTU cannot without silence.
         return std::vector<Bytes>{f};
       },
       -1, nullptr},
  };
  for (bool rtu : {true, false}) {
    for (const ReplyCase& c : cases) {
      SCOPED_TRACE(std::string(rtu ? "RTU " : "ASCII ") + c.name);
      ModbusMachine m(rtu ? kLinkModbusRtu : kLinkModbusAscii);
      m.script = [&](const Bytes&) { return c.reply(rtu); };
      uint16_t v[10] = {};
      const int expected = c.result >= 0 ? c.result : (rtu ? 0 : 10);
      EXPECT_EQ(LinkReadRegisters(m.h, 1, 10, v), expected);
      if (expected)
        EXPECT_EQ(std::vector<uint16_t>(v, v + 10), kTen);
      else
        EXPECT_STREQ(LinkLastError(m.h), c.text ? c.text : "No reply to read command");
      // The link is usable again at once.
      m.script = [&](const Bytes&) { return std::vector<Bytes>{Frame(rtu, good)}; };
      EXPECT_EQ(LinkReadRegisters(m.h, 1, 10, v), 10);
      EXPECT_EQ(PoolSize(), 3);
    }
  }
}

// Code branches on the kind of a failure, not on its text.
TEST(ModbusSerialRepliesTest, EachFailureHasItsKindBesideItsText) {
  const Bytes good = WithAddress(1, mbwire::ReadReply(0x03, {7}));
  struct Case {
    const char* name;
    std::vector<Bytes> reply;
    int count;
    LinkFailure kind;
    unsigned code;
  };
  const Case cases[] = {
      {"good", {mbwire::Rtu(good)}, 1, LinkFailure::kNone, 0},
      {"silence", {}, 1, LinkFailure::kTimeout, 0},
      {"exception 2", {mbwire::Rtu({0x01, 0x83, 0x02})}, 1, LinkFailure::kException, 2},
      {"other slave", {mbwire::Rtu(WithAddress(2, mbwire::ReadReply(0x03, {7})))}, 1, LinkFailure::kBadReply, 0},
      {"short byte count", {mbwire::Rtu(good)}, 2, LinkFailure::kBadReply, 0},
      {"count refused before sending", {}, 129, LinkFailure::kRefused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModbusMachine m(kLinkModbusRtu);
    m.h->reply_timeout = 5;
    m.script = [&](const Bytes&) { return c.reply; };
    uint16_t v[129] = {};
    LinkReadRegisters(m.h, 1, c.count, v);
    unsigned code = 99;
    EXPECT_EQ(LinkLastFailure(m.h, &code), c.kind) << LinkLastError(m.h);
    EXPECT_EQ(code, c.code);
  }
}

TEST(ModbusSerialRepliesTest, LowerCaseAsciiIsDropped) {
  ModbusMachine m(kLinkModbusAscii);
  m.script = [](const Bytes&) {
    return std::vector<Bytes>{mbwire::Ascii(WithAddress(1, mbwire::ReadReply(0x03, {0xABCD})), true)};
  };
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 0);
  EXPECT_STREQ(LinkLastError(m.h), "No reply to read command");
}

TEST(ModbusSerialRepliesTest, RtuReplyEndsByItsLengthAndBytesBeforeSilenceOrTheNextRequestAreNotANewFrame) {
  // Two replies with too short a silence between them: the first ends with
  // its own last byte, and the rest is no frame of ours until the line has
  // been quiet.
  ModbusMachine m(kLinkModbusRtu);
  Bytes first = mbwire::Rtu(WithAddress(1, mbwire::ReadReply(0x03, {0x1111})));
  Bytes second = mbwire::Rtu(WithAddress(1, mbwire::ReadReply(0x03, {0x2222})));
  m.script = [&](const Bytes&) {
    m.Feed(first);
    m.Feed(second);
    return std::vector<Bytes>{};
  };
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 1);
  EXPECT_EQ(v, 0x1111);
  // Our next request is a frame boundary of its own (the transport sends
  // it only after the line was quiet): its reply is taken even where the
  // receiver never heard that silence, as when the reader thread runs late.
  m.script = [&](const Bytes&) {
    m.Feed(second);
    return std::vector<Bytes>{};
  };
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 1) << LinkLastError(m.h);
  EXPECT_EQ(v, 0x2222);
  EXPECT_EQ(PoolSize(), 3);
}

TEST(ModbusSerialRepliesTest, RtuGapInsideOurReplyIsNotItsEndAndAnAbandonedHalfIsDroppedBeforeTheNextRequest) {
  // A slave (or its adapter) pausing inside a reply: the frame goes on
  // after the silence, since its function code says it is not complete.
  ModbusMachine m(kLinkModbusRtu);
  const Bytes reply = mbwire::Rtu(WithAddress(1, mbwire::ReadReply(0x03, {0x1234, 0x5678})));
  size_t cut = 0;
  m.script = [&](const Bytes&) {
    m.Feed(Bytes(reply.begin(), reply.begin() + cut));
    m.Silence();
    m.Feed(Bytes(reply.begin() + cut, reply.end()));
    m.Silence();
    return std::vector<Bytes>{};
  };
  uint16_t v[2] = {};
  // After the address, the function, the byte count, inside the CRC.
  for (size_t at : {1, 2, 4, 8}) {
    SCOPED_TRACE(at);
    cut = at;
    v[1] = 0;
    EXPECT_EQ(LinkReadRegisters(m.h, 1, 2, v), 2) << LinkLastError(m.h);
    EXPECT_EQ(v[1], 0x5678);
  }
  cut = 4;

  // A slave that stops halfway: that request ends by its timeout, and the
  // half frame does not run into the next reply.
  m.h->reply_timeout = 5;
  m.script = [&](const Bytes&) {
    m.Feed(Bytes(reply.begin(), reply.begin() + cut));
    m.Silence();
    return std::vector<Bytes>{};
  };
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 2, v), 0);
  EXPECT_STREQ(LinkLastError(m.h), "No reply to read command");
  m.script = [&](const Bytes&) { return std::vector<Bytes>{reply}; };
  v[1] = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 2, v), 2) << LinkLastError(m.h);
  EXPECT_EQ(v[1], 0x5678);
  EXPECT_EQ(PoolSize(), 3);
}

// Bytes received while a request waits to go out are no reply to it: a
// slave's late reply to an earlier request, whole or begun.
TEST(ModbusSerialRepliesTest, AReplyWaitingBeforeTheRequestIsNotTakenForItsReply) {
  for (bool rtu : {true, false}) {
    const Bytes stale = Frame(rtu, WithAddress(1, mbwire::ReadReply(0x03, {0x1111})));
    for (size_t length : {stale.size(), stale.size() / 2}) {
      SCOPED_TRACE(std::string(rtu ? "RTU " : "ASCII ") + std::to_string(length));
      ModbusMachine m(rtu ? kLinkModbusRtu : kLinkModbusAscii);
      m.waiting.assign(stale.begin(), stale.begin() + static_cast<long>(length));
      m.script = [&](const Bytes&) {
        return std::vector<Bytes>{Frame(rtu, WithAddress(1, mbwire::ReadReply(0x03, {0x2222})))};
      };
      uint16_t v = 0;
      EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 1) << LinkLastError(m.h);
      EXPECT_EQ(v, 0x2222);
      EXPECT_EQ(PoolSize(), 3);
    }
  }
}

// A late reply that completes after the request was queued but before the
// transport cleared the receiver for it (a reader thread that waits for
// the inter-frame silence) is not taken either: frames start only once the
// request is on its way.
Bytes g_stale_now;
int StaleThenTransmit(LinkHandle& h) {
  for (uint8_t b : g_stale_now) RtuReceiveChar(h, b);
  g_stale_now.clear();
  return RtuTransmitChar(h);
}

TEST(ModbusSerialRepliesTest, AReplyCompletedBeforeTheRequestWentOutIsNotTaken) {
  static const Framing kFraming = {StaleThenTransmit, RtuReceiveChar, RtuSilence, RtuRequestStart, true};
  ModbusMachine m(kLinkModbusRtu);
  SetFramingForTests(FramingMode::kModbusRtu, &kFraming);
  g_stale_now = mbwire::Rtu(WithAddress(1, mbwire::ReadReply(0x03, {0x1111})));
  m.script = [&](const Bytes&) {
    return std::vector<Bytes>{mbwire::Rtu(WithAddress(1, mbwire::ReadReply(0x03, {0x2222})))};
  };
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 1) << LinkLastError(m.h);
  EXPECT_EQ(v, 0x2222);
  SetFramingForTests(FramingMode::kModbusRtu, nullptr);
  EXPECT_EQ(PoolSize(), 3);
}

// Bit 7 is cleared only inside an ASCII frame: 0xBA outside one is noise,
// not a colon whose frame a CR then ends as damaged.
TEST(ModbusSerialRepliesTest, AsciiNoiseWithBitSevenBeforeTheReplyIsSkipped) {
  ModbusMachine m(kLinkModbusAscii);
  m.script = [&](const Bytes&) {
    m.next_step = {Frame(false, WithAddress(1, mbwire::ReadReply(0x03, {0x4321})))};
    return std::vector<Bytes>{{0xBA, 0x0D}};
  };
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 1) << LinkLastError(m.h);
  EXPECT_EQ(v, 0x4321);
}

TEST(ModbusSerialRepliesTest, RtuReplyOfUnknownLengthEndsBySilence) {
  ModbusMachine m(kLinkModbusRtu);
  m.script = [](const Bytes&) { return std::vector<Bytes>{mbwire::Rtu({0x01, 0x2B, 0x0E, 0x01})}; };
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 0);
  EXPECT_STREQ(LinkLastError(m.h), "Read reply had wrong opcode");
}

TEST(ModbusSerialRepliesTest, OverlongFrameEndsTheWaitAtOnce) {
  for (bool rtu : {true, false}) {
    SCOPED_TRACE(rtu ? "RTU" : "ASCII");
    ModbusMachine m(rtu ? kLinkModbusRtu : kLinkModbusAscii);
    m.h->reply_timeout = 400;
    m.script = [&](const Bytes&) {
      // An unknown function code, so only the room can end it.
      Bytes body(300, 0x41);
      body[0] = 1;
      body[1] = 0x2B;
      return std::vector<Bytes>{rtu ? body : mbwire::Text(":" + mbwire::Hex(body))};
    };
    uint16_t v = 0;
    EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 0);
    EXPECT_STREQ(LinkLastError(m.h), "No reply to read command");
    EXPECT_LT(m.steps, 10) << "the wait went on after the frame was dropped";
  }
}

TEST(ModbusSerialWriteTest, WritesCheckTheirEchoAndRefuseWhatDoesNotFit) {
  for (bool rtu : {true, false}) {
    SCOPED_TRACE(rtu ? "RTU" : "ASCII");
    ModbusMachine m(rtu ? kLinkModbusRtu : kLinkModbusAscii);
    m.script = [&](const Bytes& req) {
      if (req[1] == 0x10) return std::vector<Bytes>{Frame(rtu, Bytes(req.begin(), req.begin() + 6))};
      return std::vector<Bytes>{Frame(rtu, req)};  // function 21 echoes
    };
    uint16_t values[128] = {1, 2, 3};
    EXPECT_EQ(LinkWriteRegisters(m.h, 1025, 3, values), 3);
    EXPECT_EQ(LinkWriteInputRegisters(m.h, 1, 124, values), 124);
    const size_t sent = m.requests.size();
    EXPECT_EQ(LinkWriteInputRegisters(m.h, 1, 125, values), 0);
    EXPECT_STREQ(LinkLastError(m.h), "Write input count 125 too large (at most 124 registers)");
    EXPECT_EQ(LinkWriteRegisters(m.h, 1, 128, values), 0);
    EXPECT_STREQ(LinkLastError(m.h), "Write count 128 too large for one Modbus request");
    EXPECT_EQ(m.requests.size(), sent) << "a refused request went out";

    m.script = [&](const Bytes&) { return std::vector<Bytes>{Frame(rtu, {0x01, 0x10, 0, 0})}; };
    EXPECT_EQ(LinkWriteRegisters(m.h, 1, 1, values), 0);
    EXPECT_STREQ(LinkLastError(m.h), "Write reply was wrong size");
    m.script = [&](const Bytes&) { return std::vector<Bytes>{Frame(rtu, {0x03, 0x10, 0, 0, 0, 1})}; };
    EXPECT_EQ(LinkWriteRegisters(m.h, 1, 1, values), 0);
    EXPECT_STREQ(LinkLastError(m.h), "Write reply had wrong drop");
    m.script = [&](const Bytes&) { return std::vector<Bytes>{Frame(rtu, {0x01, 0x95, 0x04})}; };
    EXPECT_EQ(LinkWriteInputRegisters(m.h, 1, 1, values), 0);
    EXPECT_STREQ(LinkLastError(m.h), "Modbus error reply 4 SLAVE DEVICE FAILURE");
  }
}

TEST(ModbusSerialRepliesTest, EscAbortsTheWait) {
  ModbusMachine m(kLinkModbusRtu);
  LinkSetIdleCallback(m.h, [](std::uintptr_t) { return 0; }, 0);
  uint16_t v = 0;
  EXPECT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 0);
  EXPECT_STREQ(LinkLastError(m.h), "Application idle abort");
}

}  // namespace
