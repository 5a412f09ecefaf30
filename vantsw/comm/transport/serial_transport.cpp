#include "vantsw/comm/transport/serial_transport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/serial/serial_port.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/trace/link_trace.h"

namespace {

// How long the thread rests after the port reported a failure, so that an
// unplugged device does not make it spin.
constexpr long long kFailurePauseNs = 100'000'000;
// While a real port's UART still holds bytes past our own clock (or CTS
// holds them), look again at most this often.
constexpr long long kDrainCheckNs = 20'000'000;

void DrainWake(int fd) {
  uint64_t v;
  ssize_t r = read(fd, &v, sizeof v);
  (void)r;  // nothing pending is fine
}

bool Stopping(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->io_lock);
  return h->stop;
}

// Waits for the port or the wake-up descriptor until deadline_ns (-1: no
// limit). Returns the poll result; fds[0] is the port.
int WaitFor(pollfd fds[2], long long deadline_ns) {
  timespec ts{};
  timespec* limit = nullptr;
  if (deadline_ns >= 0) {
    long long left = std::max(0LL, deadline_ns - serial::NowNanos());
    ts.tv_sec = static_cast<time_t>(left / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(left % 1'000'000'000);
    limit = &ts;
  }
  return ppoll(fds, 2, limit, nullptr);
}

// The longest a request waits for a quiet line: a line that never falls
// silent (a babbling device) must not hold the request past its own reply
// wait, so it is sent into the noise after this.
constexpr long long kQuietWaitLimitNs = 100'000'000;

// The chunk the pump gathered, while it goes out on the line.
struct Outgoing {
  uint8_t bytes[kIoBufferSize];
  size_t size = 0;     // 0: no write in progress
  size_t handed = 0;   // given to the kernel so far
  long long swallowed_until = 0;  // a failed line's pace (see below)
  // The chunk begins a request: it waits for a quiet line (Modbus RTU) and
  // for the receiver to be cleared before its first byte goes out.
  bool starts_request = false;
  long long taken_at = 0;
};

// Takes the chunk the pump marked for writing, if any.
void TakeChunk(LinkHandle* h, Outgoing* out) {
  std::lock_guard<std::mutex> g(h->lock);
  if (!(h->tx_flags & kTxWriting) || h->chunk_fill == 0) return;
  out->size = h->chunk_fill;
  out->handed = 0;
  std::memcpy(out->bytes, h->chunk, out->size);
  out->starts_request = TakeRequestStart(*h);
  out->taken_at = serial::NowNanos();
}

// Throws away what the port holds and what the receiver made of earlier
// bytes: a reply cannot come before its request, so all of it is late
// replies, echoes or noise. Done by this thread right before the request's
// first byte is written, so no byte read in between can slip through.
void ClearForRequest(LinkHandle* h, serial::SerialPort& port) {
  while (port.ReadNow(h->read_buffer, sizeof h->read_buffer) > 0) {
  }
  TraceDeferral trace;
  std::lock_guard<std::mutex> g(h->lock);
  RequestStart(*h);
}

bool WantsSilenceBeforeRequest(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->lock);
  return FramingWantsSilenceBeforeRequest(*h);
}

bool WantsSilence(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->lock);
  return FramingWantsSilence(*h);
}

// Every byte reaches the receive machine as soon as it is read: the
// character machines keep their own state across reads, so how the line
// happens to split a frame into reads makes no difference to them.
void Deliver(LinkHandle* h, const uint8_t* bytes, size_t n) {
  TraceDeferral trace;  // written after the lock is released
  std::lock_guard<std::mutex> g(h->lock);
  for (size_t i = 0; i < n; ++i) ReceiveChar(*h, bytes[i]);
}

void ReaderThread(LinkHandle* h) {
  serial::SerialPort& port = *h->port;
  Outgoing out;
  // Framings that end frames on silence (Modbus RTU) are told when the
  // line has been quiet for 3.5 characters after bytes came.
  long long silence_due = -1;
  long long failed_until = 0;
  long long last_received = 0;  // when bytes were last read

  // Everything that has arrived, each read passed on at once. polled: the
  // poll said the port is readable (finding nothing then means a hang-up).
  auto read_all = [&](bool polled) {
    bool failed = false;
    bool received = false;
    for (;;) {
      int got = port.ReadNow(h->read_buffer, sizeof h->read_buffer, polled && !received);
      if (got > 0) {
        Deliver(h, h->read_buffer, static_cast<size_t>(got));
        received = true;
        continue;
      }
      failed = got < 0;
      break;
    }
    if (received) last_received = serial::NowNanos();
    if (received && WantsSilence(h)) silence_due = last_received + InterFrameSilenceNanos(port.Settings());
    // Failed reads are not passed on; the thread keeps waiting, without
    // spinning on a device that is gone.
    if (failed) failed_until = serial::NowNanos() + kFailurePauseNs;
  };

  while (!Stopping(h)) {
    long long now = serial::NowNanos();
    long long wake_at = -1;
    auto wake_by = [&](long long t) { wake_at = wake_at < 0 ? t : std::min(wake_at, t); };

    // ---- writing: hand the chunk to the line, then wait out its line time
    if (out.size == 0) TakeChunk(h, &out);
    if (out.starts_request && now >= failed_until) {
      // Modbus RTU: the line must have been quiet for the inter-frame
      // silence after the last byte either way; the read time stands for
      // the arrival (later, if anything, on a busy machine: a longer wait).
      long long quiet_at = 0;
      if (WantsSilenceBeforeRequest(h))
        quiet_at = std::max(last_received, port.LineFreeAt()) + InterFrameSilenceNanos(port.Settings());
      quiet_at = std::min(quiet_at, out.taken_at + kQuietWaitLimitNs);
      if (now < quiet_at) {
        wake_by(quiet_at);
      } else {
        ClearForRequest(h, port);
        out.starts_request = false;
        silence_due = -1;  // the receiver starts afresh
      }
    }
    if (out.size > 0 && !out.starts_request && out.handed < out.size && now >= failed_until) {
      int w = port.WriteNow(out.bytes + out.handed, out.size - out.handed);
      if (w > 0) {
        out.handed += static_cast<size_t>(w);
      } else if (w < 0) {
        // A failing line swallows the bytes, but at the line's pace: the
        // Sy/Max transmitter times its enquiries by its own fill bytes.
        const size_t left = out.size - out.handed;
        out.swallowed_until = now + serial::ByteTimeNanos(port.Settings()) * static_cast<long long>(left);
        out.handed = out.size;
      }
    }
    if (out.size > 0 && out.handed == out.size) {
      // The next piece is gathered as the last byte of this one starts, so
      // that the line runs on without a gap and what the transmitter decides
      // (an acknowledgement, a fill byte, an enquiry) is decided as late as
      // it can be.
      const long long byte_ns = serial::ByteTimeNanos(port.Settings());
      const long long gather_at = std::max(port.LineFreeAt(), out.swallowed_until) - byte_ns;
      int queued = 0;
      if (now < gather_at) {
        wake_by(gather_at);
      } else if (!port.Failed() && (queued = port.OutputQueued()) > 1) {
        // A real UART behind our clock, or held off by CTS.
        wake_by(now + std::min(kDrainCheckNs, byte_ns * queued));
      } else {
        // The bytes have left: the pump drops them and gathers the next
        // chunk, with whatever acknowledgement the receiver has decided
        // meanwhile. What has arrived is read first: after this thread was
        // held up (a busy machine), an acknowledgement waiting in the port
        // must stop the enquiry the transmitter would otherwise send.
        if (now >= failed_until) read_all(false);
        const size_t written = out.size;
        out = Outgoing{};
        TraceDeferral trace;
        std::lock_guard<std::mutex> g(h->lock);
        TransmitPump(*h, written);
        continue;
      }
    }

    // ---- silence after received bytes
    if (silence_due >= 0) {
      if (now >= silence_due) {
        silence_due = -1;
        TraceDeferral trace;
        std::lock_guard<std::mutex> g(h->lock);
        LineSilence(*h);
        continue;
      }
      wake_by(silence_due);
    }
    if (now < failed_until) wake_by(failed_until);

    // ---- wait: for bytes, room to write, a new chunk or stop, a deadline
    // While the port rests after a failure it is left out of the poll (a
    // hung-up device would report itself at once, again and again).
    const bool resting = now < failed_until;
    short events = POLLIN;
    if (out.size > 0 && !out.starts_request && out.handed < out.size) events |= POLLOUT;
    pollfd fds[2] = {{resting ? -1 : port.fd(), events, 0}, {h->wake_fd, POLLIN, 0}};
    int r = WaitFor(fds, wake_at);
    if (r < 0) {
      if (errno != EINTR) failed_until = serial::NowNanos() + kFailurePauseNs;
      continue;
    }
    if (fds[1].revents) DrainWake(h->wake_fd);
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;

    // ---- reading: everything that has arrived, each read passed on at once
    read_all(true);
  }
  port.Close();
}

}  // namespace

long long InterFrameSilenceNanos(const serial::LineSettings& settings) {
  // Above 19200 baud the serial-line rules fix it, as a UART's timer would
  // otherwise have to resolve a fraction of a millisecond.
  if (settings.baud > 19200) return 1'750'000;
  return serial::ByteTimeNanos(settings) * 7 / 2;
}

bool StartSerialTransport(LinkHandle* h) {
  h->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (h->wake_fd < 0) {
    SetLinkOpenError(std::string("Cannot create the link's wake-up event: ") + std::strerror(errno));
    return false;
  }
  try {
    h->reader = std::thread(ReaderThread, h);
  } catch (const std::system_error& e) {
    SetLinkOpenError(std::string("Cannot start the link's reader thread: ") + e.what());
    close(h->wake_fd);
    h->wake_fd = -1;
    return false;
  }
  return true;
}

bool ReportFailedPort(LinkHandle* h) {
  // Only the caller's thread replaces the port (LinkSetParameters), so the
  // pointer is stable here; Failed and LastError are safe across threads.
  if (!h->port) {
    if (h->port_path.empty()) return false;
    SetLinkError(h, "Serial port %s could not be opened again", h->port_path.c_str());
    return true;
  }
  if (!h->port->Failed()) return false;
  SetLinkError(h, "%s", h->port->LastError().c_str());
  return true;
}

void StopSerialTransport(LinkHandle* h) {
  if (h->reader.joinable()) {
    {
      std::lock_guard<std::mutex> g(h->io_lock);
      h->stop = true;
    }
    // The thread never blocks in a write (it waits out line time in its
    // poll), so waking it is enough, even at the slowest rate.
    uint64_t one = 1;
    ssize_t r = write(h->wake_fd, &one, sizeof one);
    (void)r;
    h->reader.join();
  }
  if (h->wake_fd >= 0) close(h->wake_fd);
  h->wake_fd = -1;
  h->port.reset();
}
