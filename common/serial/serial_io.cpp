// Reading and writing with time-outs and line-rate pacing.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/serial/serial_port.h"

namespace serial {
namespace {

long long NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// poll() counts in milliseconds; round up so that a wait never ends early.
int MillisUntil(long long deadline_us) {
  long long left = deadline_us - NowMicros();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>((left + 999) / 1000, 1 << 30));
}

bool DeviceFailed(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

// A device that is gone answers at once; a caller that loops on it anyway
// must not spin, so such calls wait a little before failing.
constexpr int kGoneBackoffMs = 50;

// Keeps the in-progress count balanced on every return path.
class OpScope {
 public:
  OpScope(bool ok, void (*end)(void*), void* arg) : ok_(ok), end_(end), arg_(arg) {}
  ~OpScope() {
    if (ok_) end_(arg_);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_;
  void (*end_)(void*);
  void* arg_;
};

}  // namespace

long ByteTimeMicros(const LineSettings& s) {
  int bits = 1 + s.data_bits + (s.parity == Parity::None ? 0 : 1) +
             (s.stop_bits == 2 ? 2 : 1);
  int baud = s.baud > 0 ? s.baud : 9600;
  return (bits * 1000000L + baud - 1) / baud;
}

// Sleeps until the deadline; false when Close interrupted the sleep.
bool SerialPort::SleepUntilMicros(long long deadline_us) {
  for (;;) {
    int ms = MillisUntil(deadline_us);
    if (ms <= 0) return true;
    pollfd wake{wake_fd_, POLLIN, 0};
    int r = poll(&wake, 1, ms);
    if (r > 0) return false;
    if (r < 0 && errno != EINTR) return true;
  }
}

void SerialPort::WaitOutputDrained(long long deadline_us, long byte_us) {
  // TIOCOUTQ instead of tcdrain: tcdrain cannot be interrupted by Close and
  // would hang on a line held off by flow control. A pty always reads 0.
  for (;;) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    long long step = std::max<long long>(static_cast<long long>(byte_us) * queued, 1000);
    long long until = NowMicros() + std::min<long long>(step, 20000);
    if (deadline_us >= 0) until = std::min(until, deadline_us);
    if (!SleepUntilMicros(until)) return;
    if (deadline_us >= 0 && NowMicros() >= deadline_us) return;
  }
}

int SerialPort::Read(uint8_t* buf, size_t count, int interval_ms, int total_ms) {
  OpScope scope(BeginOp(), [](void* p) { static_cast<SerialPort*>(p)->EndOp(); }, this);
  if (!scope.ok()) return -1;
  if (gone_) {
    if (total_ms != 0) SleepUntilMicros(NowMicros() + 1000LL * kGoneBackoffMs);
    return -1;
  }
  const long long start = NowMicros();
  const long long total_deadline = total_ms >= 0 ? start + 1000LL * total_ms : -1;
  size_t got = 0;
  while (got < count) {
    int wait = total_deadline >= 0 ? MillisUntil(total_deadline) : -1;
    if (got > 0 && interval_ms > 0) wait = wait < 0 ? interval_ms : std::min(wait, interval_ms);
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int r = poll(fds, 2, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      MarkGone(errno);
      break;
    }
    if (fds[1].revents) {
      SetError("Serial port " + path_ + " was closed");
      return got ? static_cast<int>(got) : -1;
    }
    if (r == 0) return static_cast<int>(got);  // interval or total time-out
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(fd_, buf + got, count - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Readable yet nothing to read is how a hung-up tty reports itself.
      MarkGone(n < 0 ? errno : 0);
      break;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkGone(0);
      break;
    }
  }
  if (gone_ && got == 0) return -1;
  return static_cast<int>(got);
}

int SerialPort::Write(const uint8_t* buf, size_t count, int total_ms) {
  OpScope scope(BeginOp(), [](void* p) { static_cast<SerialPort*>(p)->EndOp(); }, this);
  if (!scope.ok()) return -1;
  if (gone_) {
    SleepUntilMicros(NowMicros() + 1000LL * kGoneBackoffMs);
    return -1;
  }
  const long byte_us = ByteTimeMicros(Settings());
  const long long start = NowMicros();
  const long long deadline = total_ms >= 0 ? start + 1000LL * total_ms : -1;
  size_t done = 0;
  bool interrupted = false;
  while (done < count) {
    ssize_t n = ::write(fd_, buf + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (DeviceFailed(errno)) MarkGone(errno);
      else SetError("Write to " + path_ + " failed");
      break;
    }
    // The output buffer is full: wait for room, for Close, or for the limit.
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_fd_, POLLIN, 0}};
    int r = poll(fds, 2, deadline >= 0 ? MillisUntil(deadline) : -1);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      SetError("Write to " + path_ + " timed out");
      break;
    }
    if (r < 0 || fds[1].revents) {
      interrupted = true;
      break;
    }
    if (!(fds[0].revents & POLLOUT) && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      MarkGone(0);
      break;
    }
  }
  if (done > 0 && !interrupted && !gone_) {
    WaitOutputDrained(deadline, byte_us);
    // The line needs this long whatever the kernel says; a pty says nothing.
    SleepUntilMicros(start + byte_us * static_cast<long long>(done));
  }
  if (done == 0 && (gone_ || interrupted)) {
    if (interrupted) SetError("Serial port " + path_ + " was closed");
    return -1;
  }
  return static_cast<int>(done);
}

void SerialPort::FlushInput() {
  OpScope scope(BeginOp(), [](void* p) { static_cast<SerialPort*>(p)->EndOp(); }, this);
  if (scope.ok()) tcflush(fd_, TCIFLUSH);
}

}  // namespace serial
