// Write replies on every Modbus link: a write succeeds only when its reply
// proves this very write, whatever the framing around the reply. The same
// reply PDUs go to RTU, ASCII and TCP, for both write functions; each
// failure leaves the link usable for the next write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "modbus_machine.h"
#include "tcp_peer.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"

using mbwire::Bytes;

namespace {

constexpr int kFirst = 1025, kCount = 2;
const uint16_t kValues[kCount] = {0x1234, 0xABCD};

// Where a write's echo holds its register and count.
size_t EchoAt(const Bytes& q) { return q[0] == 0x15 ? 5 : 1; }

// The normal reply to a write request PDU.
Bytes Echo(const Bytes& q) { return q[0] == 0x10 ? Bytes(q.begin(), q.begin() + 5) : q; }

Bytes AddOne(Bytes b, size_t at) {
  const unsigned v = static_cast<unsigned>(b[at] << 8 | b[at + 1]) + 1;
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
  return b;
}

struct WriteReplyCase {
  const char* name;
  // The reply PDU to a request PDU; empty: the case does not apply.
  std::function<Bytes(const Bytes& q)> reply;
  const char* serial;  // ASCII, and RTU unless rtu says otherwise; "": success
  const char* rtu;     // RTU, where it frames by the function's length: a frame
                       // with bytes beyond it fails its CRC
  const char* tcp;
};

constexpr const char* kNoReply = "No reply to write command";

const WriteReplyCase kCases[] = {
    {"echo", Echo, "", nullptr, ""},
    {"exception 4", [](const Bytes& q) { return Bytes{static_cast<uint8_t>(q[0] | 0x80), 4}; },
     "Modbus error reply 4 SLAVE DEVICE FAILURE", nullptr, "SLAVE DEVICE FAILURE"},
    {"exception with a byte more", [](const Bytes& q) { return Bytes{static_cast<uint8_t>(q[0] | 0x80), 4, 0}; },
     "Modbus error reply 4 SLAVE DEVICE FAILURE", kNoReply, "SLAVE DEVICE FAILURE"},
    {"exception cut before its code", [](const Bytes& q) { return Bytes{static_cast<uint8_t>(q[0] | 0x80)}; },
     "Modbus error reply without its code", nullptr, "Modbus error reply without its code"},
    {"exception to a read", [](const Bytes&) { return Bytes{0x83, 2}; }, "Write reply had wrong opcode", nullptr,
     "Reply opcode doesn't match query"},
    {"read reply", [](const Bytes&) { return Bytes{0x03, 2, 0x12, 0x34}; }, "Write reply had wrong opcode", nullptr,
     "Reply opcode doesn't match query"},
    {"the other write's function",
     [](const Bytes& q) {
       Bytes r = Echo(q);
       if (q[0] == 0x10) r[0] = 0x15;
       else r = {0x10, q[5], q[6], q[7], q[8]};
       return r;
     },
     "Write reply had wrong opcode", nullptr, "Reply opcode doesn't match query"},
    {"echo of the next register", [](const Bytes& q) { return AddOne(Echo(q), EchoAt(q)); },
     "Write reply register 1026 doesn't match query 1025", nullptr,
     "Write reply register 1026 doesn't match query 1025"},
    {"echo of one register more", [](const Bytes& q) { return AddOne(Echo(q), EchoAt(q) + 2); },
     "Write reply count 3 doesn't match query 2", nullptr, "Write reply count 3 doesn't match query 2"},
    {"echo cut short",
     [](const Bytes& q) {
       Bytes r = Echo(q);
       r.pop_back();
       return r;
     },
     "Write reply was wrong size", nullptr, "Write reply was wrong size"},
    {"echo with a byte more",
     [](const Bytes& q) {
       Bytes r = Echo(q);
       r.push_back(0);
       return r;
     },
     "Write reply was wrong size", kNoReply, "Write reply was wrong size"},
    {"echo of other values",
     [](const Bytes& q) { return q[0] == 0x15 ? AddOne(q, q.size() - 2) : Bytes{}; },
     "Write reply doesn't echo the query", nullptr, "Write reply doesn't echo the query"},
};

int Write(LinkHandle* h, uint8_t function) {
  return function == 0x10 ? LinkWriteRegisters(h, kFirst, kCount, kValues)
                          : LinkWriteInputRegisters(h, kFirst, kCount, kValues);
}

// What a write returns on success: the count on serial links, 1 on TCP.
void ExpectOutcome(LinkHandle* h, int result, int success, const char* text) {
  if (*text == 0) {
    EXPECT_EQ(result, success) << LinkLastError(h);
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(LinkLastError(h), text);
  }
}

TEST(ModbusWriteReplyTest, SerialWritesTakeOnlyTheEchoOfThisWrite) {
  for (bool rtu : {true, false}) {
    for (uint8_t function : {0x10, 0x15}) {
      ModbusMachine m(rtu ? kLinkModbusRtu : kLinkModbusAscii);
      m.h->reply_timeout = 10;  // the rows that are never framed wait it out
      for (const WriteReplyCase& c : kCases) {
        SCOPED_TRACE(std::string(rtu ? "RTU " : "ASCII ") + std::to_string(function) + " " + c.name);
        Bytes pdu;
        m.script = [&](const Bytes& request) {
          const Bytes q(request.begin() + 1, request.end());
          pdu = c.reply(q);
          Bytes adu = {request[0]};
          adu.insert(adu.end(), pdu.begin(), pdu.end());
          return std::vector<Bytes>{rtu ? mbwire::Rtu(adu) : mbwire::Ascii(adu)};
        };
        const int result = Write(m.h, function);
        if (pdu.empty()) continue;
        ExpectOutcome(m.h, result, kCount, rtu && c.rtu ? c.rtu : c.serial);
        m.script = [&](const Bytes& request) {
          const Bytes q(request.begin() + 1, request.end());
          Bytes adu = {request[0]};
          const Bytes good = Echo(q);
          adu.insert(adu.end(), good.begin(), good.end());
          return std::vector<Bytes>{rtu ? mbwire::Rtu(adu) : mbwire::Ascii(adu)};
        };
        EXPECT_EQ(Write(m.h, function), kCount) << LinkLastError(m.h);
        EXPECT_EQ(PoolSize(), 3);
      }
    }
  }
}

TEST(ModbusWriteReplyTest, TcpWritesTakeOnlyTheEchoOfThisWrite) {
  TcpPeer peer;
  ASSERT_TRUE(peer.ok());
  LinkHandle* h = LinkOpenModbusTcp("127.0.0.1", peer.Port(), 7);
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  LinkSetParameters(h, 9600, 0, 1, 300, 8);
  for (uint8_t function : {0x10, 0x15}) {
    for (const WriteReplyCase& c : kCases) {
      SCOPED_TRACE(std::to_string(function) + " " + c.name);
      bool applies = true;
      peer.SetScript([&](const Bytes& q) {
        const Bytes pdu = c.reply(Bytes(q.begin() + 7, q.end()));
        applies = !pdu.empty();
        return TcpPeer::Answer{mbwire::Mbap(static_cast<uint16_t>(q[0] << 8 | q[1]), q[6], pdu)};
      });
      const int result = Write(h, function);
      if (!applies) continue;
      ExpectOutcome(h, result, 1, c.tcp);
      peer.SetScript(TcpPeer::Normal);
      EXPECT_EQ(Write(h, function), 1) << LinkLastError(h);
    }
  }
  LinkClose(h);
}

}  // namespace
