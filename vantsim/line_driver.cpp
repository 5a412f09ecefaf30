#include "vantsim/line_driver.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vantsim {

namespace {
// How far ahead of the line we hand bytes to the kernel. Small, so that an
// acknowledgement that falls due can still go out between reply bytes.
constexpr std::int64_t kAheadUs = 2000;
}  // namespace

std::int64_t ByteMicros(const Pacing& pacing) {
  if (pacing.fast || pacing.baud <= 0) return 0;
  return static_cast<std::int64_t>(pacing.bits_per_char) * 1'000'000 / pacing.baud;
}

std::int64_t NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void LineDriver::Transmit(std::int64_t now) {
  const std::int64_t byte_us = ByteMicros(pacing_);
  if (line_free_ < now) line_free_ = now;
  std::uint8_t chunk[64];
  std::size_t n = 0;
  while (n < sizeof chunk && line_free_ <= now + kAheadUs && engine_.HasOutput()) {
    const int b = engine_.NextByte(line_free_);
    if (b < 0) break;
    chunk[n++] = static_cast<std::uint8_t>(b);
    line_free_ += byte_us;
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

int LineDriver::Run(int stop_fd) {
  line_free_ = NowMicros();
  for (;;) {
    std::int64_t now = NowMicros();
    Transmit(now);
    const std::int64_t deadline = engine_.NextDeadline();
    if (deadline >= 0 && deadline <= now) {
      engine_.OnTimer(now);
      continue;
    }
    std::int64_t wait_us = 1'000'000;
    if (engine_.HasOutput()) wait_us = std::max<std::int64_t>(0, line_free_ - kAheadUs - now);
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
        for (ssize_t i = 0; i < got; ++i) engine_.Receive(buf[i], now);
      } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
        // A pty without any open slave reports EIO; wait for a client
        // instead of spinning.
        usleep(10'000);
      }
    }
  }
}

}  // namespace vantsim
