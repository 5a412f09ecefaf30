#pragma once
// The seam between a line and a slave protocol. The line driver owns time
// and the port; an engine owns nothing but its state, so every protocol can
// be driven byte by byte from a test with an invented clock.
//
// Times are microseconds on one monotonic clock chosen by the caller.

#include <cstdint>

namespace vantsim {

class ProtocolEngine {
 public:
  virtual ~ProtocolEngine() = default;

  // One byte arrived from the master.
  virtual void Receive(std::uint8_t byte, std::int64_t now_us) = 0;

  // The next byte to put on the line now, or -1 when there is none. The
  // caller calls this at the moment the byte starts on the line, so an
  // engine may start its timers from now_us.
  virtual int NextByte(std::int64_t now_us) = 0;

  // True when NextByte would return a byte.
  virtual bool HasOutput() const = 0;

  // When OnTimer wants to be called next, or -1 for never.
  virtual std::int64_t NextDeadline() const = 0;
  virtual void OnTimer(std::int64_t now_us) = 0;
};

}  // namespace vantsim
