#include "vantsim/line_driver.h"

#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vantsim {

std::int64_t ByteMicros(const Pacing& pacing, int baud) {
  if (pacing.fast) return 0;
  if (baud <= 0) baud = 9600;
  return static_cast<std::int64_t>(pacing.bits_per_char) * 1'000'000 / baud;
}

std::int64_t ByteMicros(const Pacing& pacing) { return ByteMicros(pacing, pacing.baud); }

int TtyBaud(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return 0;
  static const struct {
    speed_t code;
    int baud;
  } kRates[] = {{B50, 50},       {B75, 75},       {B110, 110},     {B134, 135},     {B150, 150},
                {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},
                {B4800, 4800},   {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},
                {B115200, 115200}, {B230400, 230400}};
  const speed_t code = cfgetospeed(&tio);
  for (const auto& r : kRates)
    if (r.code == code) return r.baud;
  return 0;  // a rate set through the kernel's arbitrary-rate interface
}

std::int64_t NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void LineDriver::Transmit(std::int64_t now) {
  // The engine is asked for a byte when its line time begins, so that an
  // acknowledgement it decides meanwhile goes out between reply bytes...
  if (!engine_.HasOutput()) {
    burst_bytes_ = 0;  // the next output starts a new burst
    output_due_ = -1;
  } else {
    const std::int64_t byte_us = LineByteMicros();
    // A UART sends its bytes back to back: a wake-up a little late does not
    // delay the bytes still to come. Fresh output starts when the byte or
    // timer that gave it to the engine was due (or after what is still on
    // the line), since a module answers from then, not from whenever this
    // thread got the processor back. Only a line idle for longer without
    // such a cause starts afresh now.
    if (output_due_ >= 0)
      line_free_ = std::max(line_free_, output_due_);
    else if (line_free_ < now - byte_us)
      line_free_ = now;
    output_due_ = -1;
    for (int taken = 0; taken < 256 && line_free_ <= now && engine_.HasOutput(); ++taken) {
      const int b = engine_.NextByte(line_free_);
      if (b < 0) break;
      line_free_ += byte_us;
      outbox_.emplace_back(line_free_, static_cast<std::uint8_t>(b));
      if (pacing_.split_bytes > 0 && ++burst_bytes_ % pacing_.split_bytes == 0) {
        line_free_ += pacing_.split_gap_us;  // the rest after the gap
        break;
      }
    }
  }
  // ...and reaches the far end when its last bit is out.
  std::uint8_t chunk[256];
  std::size_t n = 0;
  while (n < sizeof chunk && !outbox_.empty() && outbox_.front().first <= now) {
    chunk[n++] = outbox_.front().second;
    outbox_.pop_front();
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd_, chunk + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      // Nobody is draining the line (no client has read for a long time):
      // the bytes are lost, as on a cable with nothing at the far end.
      break;
    }
  }
}

void LineDriver::Deliver(std::uint8_t byte, std::int64_t at) {
  const bool had_output = engine_.HasOutput();
  engine_.Receive(byte, at);
  if (!had_output && output_due_ < 0 && engine_.HasOutput()) output_due_ = at;
}

std::int64_t LineDriver::LineByteMicros() const {
  // The master's rate, read afresh each time: it may change its settings
  // between requests.
  return ByteMicros(pacing_, pacing_.baud > 0 || pacing_.fast ? pacing_.baud : TtyBaud(fd_));
}

int LineDriver::Run(int stop_fd) {
  // Each byte leaves when this thread wakes at its time; the default timer
  // slack of 50 us would make every one of them, the last of a reply
  // included, that much late.
  prctl(PR_SET_TIMERSLACK, 1000UL);
  line_free_ = NowMicros();
  for (;;) {
    std::int64_t now = NowMicros();
    // A byte is ours once its last bit has come in: a pty hands over at
    // once what the master wrote in one piece, a UART one character time
    // after another.
    while (!inbox_.empty() && inbox_.front().first <= now) {
      Deliver(inbox_.front().second, inbox_.front().first);
      inbox_.pop_front();
    }
    Transmit(now);
    const std::int64_t deadline = engine_.NextDeadline();
    if (deadline >= 0 && deadline <= now) {
      const bool had_output = engine_.HasOutput();
      engine_.OnTimer(now);
      if (!had_output && output_due_ < 0 && engine_.HasOutput()) output_due_ = deadline;
      continue;
    }
    std::int64_t wait_us = 1'000'000;
    if (engine_.HasOutput()) wait_us = std::max<std::int64_t>(0, line_free_ - now);
    if (!outbox_.empty()) wait_us = std::min(wait_us, outbox_.front().first - now);
    if (!inbox_.empty()) wait_us = std::min(wait_us, inbox_.front().first - now);
    if (deadline >= 0) wait_us = std::min(wait_us, deadline - now);
    wait_us = std::max<std::int64_t>(wait_us, 0);

    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    timespec ts{static_cast<time_t>(wait_us / 1'000'000),
                static_cast<long>(wait_us % 1'000'000) * 1000};
    const int r = ppoll(fds, 2, &ts, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[1].revents) return 0;
    if (fds[0].revents & POLLNVAL) return -1;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      std::uint8_t buf[256];
      const ssize_t got = read(fd_, buf, sizeof buf);
      if (got > 0) {
        now = NowMicros();
        const std::int64_t byte_us = LineByteMicros();
        for (ssize_t i = 0; i < got; ++i) {
          if (byte_us == 0 && inbox_.empty()) {
            Deliver(buf[i], now);
            continue;
          }
          rx_free_ = std::max(rx_free_, now) + byte_us;
          inbox_.emplace_back(rx_free_, buf[i]);
        }
      } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
        // A pty without any open slave reports EIO; wait for a client
        // instead of spinning.
        usleep(10'000);
      }
    }
  }
}

}  // namespace vantsim
