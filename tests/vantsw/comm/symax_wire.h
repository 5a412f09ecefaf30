// The far end of a Sy/Max line, written for the tests from the frame layout
// alone and sharing nothing with the link code: it builds frames (DLE
// doubling, checksum or CRC) and splits a byte stream back into frames and
// control sequences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t DLE = 0x10, SOH = 0x01, STX = 0x02, ETX = 0x03, ENQ = 0x05, DC1 = 0x11, DC2 = 0x12,
                  NAK = 0x15, SYN = 0x16, FILL = 0xFE;

// Bit by bit, on purpose: the link code uses a table.
inline uint16_t Crc(const Bytes& bytes) {
  uint16_t c = 0xFFFF;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
  }
  return c;
}

// A whole frame as it goes on the line.
inline Bytes Frame(uint8_t seq, const std::string& route, const Bytes& data, bool crc = false) {
  Bytes covered = {seq};
  Bytes out = {DLE, SOH, seq};
  for (char c : route) {
    covered.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c));
  }
  for (uint8_t b : {DLE, STX}) {
    covered.push_back(b);
    out.push_back(b);
  }
  for (uint8_t b : data) {
    covered.push_back(b);
    out.push_back(b);
    if (b == DLE) {
      covered.push_back(b);
      out.push_back(b);
    }
  }
  for (uint8_t b : {DLE, ETX}) {
    covered.push_back(b);
    out.push_back(b);
  }
  if (crc) {
    uint16_t c = Crc(covered);
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
  } else {
    unsigned sum = 0;
    for (uint8_t b : covered) sum += b;
    out.push_back(static_cast<uint8_t>(-sum));
  }
  return out;
}

struct Received {
  uint8_t seq = 0;
  std::string route;
  Bytes data;
  bool check_ok = false;
};

// Splits what the link sends into frames and the control characters that
// followed a DLE outside frame syntax (DC1, DC2, NAK, ENQ, SYN).
class Decoder {
 public:
  explicit Decoder(bool crc = false) : crc_(crc) {}

  void Feed(const Bytes& bytes) {
    for (uint8_t b : bytes) Feed(b);
  }

  void Feed(uint8_t b) {
    if (state_ == kCheck) {
      check_.push_back(b);
      if (check_.size() == (crc_ ? 2u : 1u)) Finish();
      return;
    }
    if (after_dle_) {
      after_dle_ = false;
      if (b == SOH) {
        cur_ = Received{};
        covered_.clear();
        state_ = kSeq;
      } else if (b == STX && state_ == kRoute) {
        covered_.push_back(DLE);
        covered_.push_back(STX);
        state_ = kData;
      } else if (b == ETX && state_ == kData) {
        covered_.push_back(DLE);
        covered_.push_back(ETX);
        check_.clear();
        state_ = kCheck;
      } else if (b == DLE && state_ == kData) {
        covered_.push_back(DLE);
        covered_.push_back(DLE);
        cur_.data.push_back(DLE);
      } else {
        controls.push_back(b);
      }
      return;
    }
    if (b == DLE) {
      after_dle_ = true;
      return;
    }
    switch (state_) {
      case kSeq:
        cur_.seq = b;
        covered_.push_back(b);
        state_ = kRoute;
        break;
      case kRoute:
        cur_.route.push_back(static_cast<char>(b));
        covered_.push_back(b);
        break;
      case kData:
        cur_.data.push_back(b);
        covered_.push_back(b);
        break;
      default:
        if (b == FILL) ++fills;
        else other.push_back(b);
        break;
    }
  }

  std::vector<Received> frames;
  Bytes controls;
  Bytes other;
  int fills = 0;

 private:
  void Finish() {
    uint16_t expect;
    if (crc_) {
      expect = Crc(covered_);
      cur_.check_ok = check_[0] == (expect >> 8) && check_[1] == (expect & 0xFF);
    } else {
      unsigned sum = 0;
      for (uint8_t c : covered_) sum += c;
      cur_.check_ok = check_[0] == static_cast<uint8_t>(-sum);
    }
    frames.push_back(cur_);
    state_ = kIdle;
  }

  enum { kIdle, kSeq, kRoute, kData, kCheck } state_ = kIdle;
  bool crc_;
  bool after_dle_ = false;
  Received cur_;
  Bytes covered_;
  Bytes check_;
};

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace wire
