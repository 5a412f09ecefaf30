#pragma once
// The two frame checks of the Sy/Max line: an 8-bit two's-complement
// checksum (BCC) or the reflected CRC-16 (polynomial 0xA001, start 0xFFFF),
// the latter sent high byte first.

#include <cstdint>

namespace vantsim::symax {

enum class CheckMode { Bcc, Crc };

class FrameCheck {
 public:
  explicit FrameCheck(CheckMode mode = CheckMode::Bcc) { Reset(mode); }
  void Reset(CheckMode mode) {
    mode_ = mode;
    value_ = mode == CheckMode::Crc ? 0xFFFF : 0;
  }
  void Add(std::uint8_t byte) {
    if (mode_ == CheckMode::Bcc) {
      value_ = static_cast<std::uint16_t>(value_ - byte);
      return;
    }
    value_ ^= byte;
    for (int i = 0; i < 8; ++i)
      value_ = (value_ & 1) ? static_cast<std::uint16_t>((value_ >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(value_ >> 1);
  }
  // The check bytes in line order: one for BCC, two for CRC.
  int Size() const { return mode_ == CheckMode::Crc ? 2 : 1; }
  std::uint8_t Byte(int i) const {
    if (mode_ == CheckMode::Bcc) return static_cast<std::uint8_t>(value_);
    return static_cast<std::uint8_t>(i == 0 ? value_ >> 8 : value_);
  }

 private:
  CheckMode mode_;
  std::uint16_t value_;
};

}  // namespace vantsim::symax
