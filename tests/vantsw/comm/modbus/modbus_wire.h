// Modbus frames as the far end sees them, written for the tests from the
// frame layout alone: bit-by-bit CRC, LRC, ASCII hex, MBAP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mbwire {

using Bytes = std::vector<uint8_t>;

inline uint16_t Crc(const Bytes& bytes) {
  uint16_t c = 0xFFFF;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
  }
  return c;
}

// Address and PDU with the CRC appended, low byte first.
inline Bytes Rtu(const Bytes& body) {
  Bytes f = body;
  uint16_t c = Crc(body);
  f.push_back(static_cast<uint8_t>(c & 0xFF));
  f.push_back(static_cast<uint8_t>(c >> 8));
  return f;
}

inline uint8_t Lrc(const Bytes& body) {
  uint8_t s = 0;
  for (uint8_t b : body) s = static_cast<uint8_t>(s + b);
  return static_cast<uint8_t>(-s);
}

inline std::string Hex(const Bytes& bytes, bool lower = false) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 0xF];
  }
  return s;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Ascii(const Bytes& body, bool lower = false) {
  Bytes withLrc = body;
  withLrc.push_back(Lrc(body));
  return Text(":" + Hex(withLrc, lower) + "\r\n");
}

// Decodes ":HEX...\r\n" into the bytes before the LRC; empty when the frame
// is not one.
inline Bytes FromAscii(const Bytes& frame) {
  if (frame.size() < 5 || frame[0] != ':') return {};
  Bytes out;
  for (size_t i = 1; i + 1 < frame.size() && frame[i] != '\r'; i += 2) {
    auto v = [](uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    out.push_back(static_cast<uint8_t>(v(frame[i]) << 4 | v(frame[i + 1])));
  }
  if (!out.empty()) out.pop_back();  // the LRC
  return out;
}

inline Bytes Mbap(uint16_t transaction, uint8_t unit, const Bytes& pdu) {
  const size_t length = pdu.size() + 1;
  Bytes f = {static_cast<uint8_t>(transaction >> 8), static_cast<uint8_t>(transaction), 0, 0,
             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), unit};
  f.insert(f.end(), pdu.begin(), pdu.end());
  return f;
}

// A read reply PDU: function, byte count, values high byte first.
inline Bytes ReadReply(uint8_t function, const std::vector<uint16_t>& values) {
  Bytes p = {function, static_cast<uint8_t>(2 * values.size())};
  for (uint16_t v : values) {
    p.push_back(static_cast<uint8_t>(v >> 8));
    p.push_back(static_cast<uint8_t>(v));
  }
  return p;
}

}  // namespace mbwire
