#pragma once
// Runs a protocol engine on a file descriptor like a serial line: bytes out
// no faster than the baud rate allows (a pseudo-terminal has no rate of its
// own), bytes in fed to the engine one character time apart (as a UART
// receives them, however the master wrote them), the engine's timers kept.

#include <cstdint>
#include <deque>
#include <utility>

#include "vantsim/protocol_engine.h"

namespace vantsim {

struct Pacing {
  // The line rate; 0 follows the rate the master set on its end of the
  // line (a pty carries the setting across), 9600 until it has set one.
  int baud = 0;
  int bits_per_char = 11;  // start, 8 data, parity, stop
  bool fast = false;       // --instant: no pacing at all (speed tests of the master)
  // A slow or bursty device: after every split_bytes bytes of a burst the
  // line stays quiet for split_gap_us (0: never).
  int split_bytes = 0;
  std::int64_t split_gap_us = 0;
};

// Microseconds a byte takes at this rate (0 when not paced).
std::int64_t ByteMicros(const Pacing& pacing, int baud);
std::int64_t ByteMicros(const Pacing& pacing);
// The rate a tty's settings carry, or 0 when there is none to be had.
int TtyBaud(int fd);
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
  void Deliver(std::uint8_t byte, std::int64_t at);
  std::int64_t LineByteMicros() const;
  int fd_;
  ProtocolEngine& engine_;
  Pacing pacing_;
  std::int64_t line_free_ = 0;  // when the last byte queued has left
  // When output appeared on an idle engine: the line time of the received
  // byte or of the timer that caused it, -1 when there is none pending.
  std::int64_t output_due_ = -1;
  int burst_bytes_ = 0;         // bytes of the burst in progress (split option)
  // Received bytes and when their last bit is in (paced reception).
  std::deque<std::pair<std::int64_t, std::uint8_t>> inbox_;
  // Bytes sent and when their last bit is out, the moment they reach the
  // far end.
  std::deque<std::pair<std::int64_t, std::uint8_t>> outbox_;
  std::int64_t rx_free_ = 0;
};

}  // namespace vantsim
