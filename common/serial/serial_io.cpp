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

long long NowMicros() { return NowNanos() / 1000; }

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

int BitsPerChar(const LineSettings& s) {
  return 1 + s.data_bits + (s.parity == Parity::None ? 0 : 1) + (s.stop_bits == 2 ? 2 : 1);
}

}  // namespace

long long NowNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long ByteTimeMicros(const LineSettings& s) {
  int baud = s.baud > 0 ? s.baud : 9600;
  return (BitsPerChar(s) * 1000000L + baud - 1) / baud;
}

long long ByteTimeNanos(const LineSettings& s) {
  long long baud = s.baud > 0 ? s.baud : 9600;
  return (BitsPerChar(s) * 1000000000LL + baud - 1) / baud;
}

// Sleeps until the deadline, to the microsecond rather than the
// millisecond of poll(); false when Close interrupted the sleep.
bool SerialPort::SleepUntilNanos(long long deadline_ns) {
  for (;;) {
    long long left = deadline_ns - NowNanos();
    if (left <= 0) return true;
    timespec ts{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
    pollfd wake{wake_fd_, POLLIN, 0};
    int r = ppoll(&wake, 1, &ts, nullptr);
    if (r > 0) return false;
    if (r < 0 && errno != EINTR) return true;
  }
}

void SerialPort::WaitOutputDrained(long long deadline_ns, long long byte_ns) {
  // TIOCOUTQ instead of tcdrain: tcdrain cannot be interrupted by Close and
  // would hang on a line held off by flow control. A pty always reads 0.
  for (;;) {
    int queued = OutputQueued();
    if (queued <= 0) return;
    long long step = std::max<long long>(byte_ns * queued, 1000000);
    long long until = NowNanos() + std::min<long long>(step, 20000000);
    if (deadline_ns >= 0) until = std::min(until, deadline_ns);
    if (!SleepUntilNanos(until)) return;
    if (deadline_ns >= 0 && NowNanos() >= deadline_ns) return;
  }
}

int SerialPort::OutputQueued() {
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

int SerialPort::ReadNow(uint8_t* buf, size_t count, bool polled_readable) {
  OpScope scope(BeginOp(), [](void* p) { static_cast<SerialPort*>(p)->EndOp(); }, this);
  if (!scope.ok() || gone_) return -1;
  for (;;) {
    ssize_t n = ::read(fd_, buf, count);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) continue;
    if ((n == 0 && !polled_readable) || (n < 0 && errno == EAGAIN)) return 0;
    // Readable yet nothing to read is how a hung-up tty reports itself.
    MarkGone(n < 0 ? errno : 0);
    return -1;
  }
}

int SerialPort::WriteNow(const uint8_t* buf, size_t count) {
  OpScope scope(BeginOp(), [](void* p) { static_cast<SerialPort*>(p)->EndOp(); }, this);
  if (!scope.ok() || gone_) return -1;
  for (;;) {
    ssize_t n = ::write(fd_, buf, count);
    if (n > 0) {
      const long long byte_ns = ByteTimeNanos(Settings());
      const long long now = NowNanos();
      long long start = line_free_ns_.load();
      // Bytes that follow within a character time of the line falling free
      // continue its schedule (a UART with its next byte waiting); after a
      // longer pause the line was idle and starts again now.
      if (start < now - byte_ns) start = now;
      line_free_ns_ = start + byte_ns * n;
      return static_cast<int>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    if (n < 0 && DeviceFailed(errno)) MarkGone(errno);
    else SetError("Write to " + path_ + " failed");
    return -1;
  }
}

int SerialPort::Read(uint8_t* buf, size_t count, int interval_ms, int total_ms) {
  OpScope scope(BeginOp(), [](void* p) { static_cast<SerialPort*>(p)->EndOp(); }, this);
  if (!scope.ok()) return -1;
  if (gone_) {
    if (total_ms != 0) SleepUntilNanos(NowNanos() + 1000000LL * kGoneBackoffMs);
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
    SleepUntilNanos(NowNanos() + 1000000LL * kGoneBackoffMs);
    return -1;
  }
  const long long byte_ns = ByteTimeNanos(Settings());
  const long long deadline = total_ms >= 0 ? NowNanos() + 1000000LL * total_ms : -1;
  size_t done = 0;
  bool interrupted = false;
  while (done < count) {
    int n = WriteNow(buf + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0) break;
    // The output buffer is full: wait for room, for Close, or for the limit.
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_fd_, POLLIN, 0}};
    int r = poll(fds, 2, deadline >= 0 ? MillisUntil(deadline / 1000) : -1);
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
    // The line needs this long whatever the kernel says; a pty says nothing.
    // An absolute deadline: consecutive writes add up to the line time of
    // all their bytes, with no rounding per write.
    if (SleepUntilNanos(LineFreeAt())) WaitOutputDrained(deadline, byte_ns);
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
