#pragma once
// Runs a protocol engine on a file descriptor like a serial line: bytes out
// no faster than the baud rate allows (a pseudo-terminal has no rate of its
// own), bytes in fed to the engine as they come, the engine's timers kept.

#include <cstdint>

#include "vantsim/protocol_engine.h"

namespace vantsim {

struct Pacing {
  int baud = 9600;
  int bits_per_char = 11;  // start, 8 data, parity, stop
  bool fast = false;       // no pacing at all (tests)
};

std::int64_t ByteMicros(const Pacing& pacing);
std::int64_t NowMicros();  // the monotonic clock the driver gives engines

class LineDriver {
 public:
  LineDriver(int fd, ProtocolEngine& engine, Pacing pacing)
      : fd_(fd), engine_(engine), pacing_(pacing) {}

  // Serves until stop_fd becomes readable (returns 0) or the line fails
  // for good (returns -1).
  int Run(int stop_fd);

 private:
  void Transmit(std::int64_t now);
  int fd_;
  ProtocolEngine& engine_;
  Pacing pacing_;
  std::int64_t line_free_ = 0;  // when the last byte queued has left
};

}  // namespace vantsim
