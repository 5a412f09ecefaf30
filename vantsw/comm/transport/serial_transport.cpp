#include "vantsw/comm/transport/serial_transport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "common/serial/serial_port.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the thread rests after the port reported a failure, so that an
// unplugged device does not make it spin.
constexpr int kFailurePauseMs = 100;

void DrainWake(int fd) {
  uint64_t v;
  ssize_t r = read(fd, &v, sizeof v);
  (void)r;  // nothing pending is fine
}

// Waits on the wake-up descriptor alone (a pause that a stop cuts short).
void Pause(LinkHandle* h, int ms) {
  pollfd p{h->wake_fd, POLLIN, 0};
  if (poll(&p, 1, ms) > 0) DrainWake(h->wake_fd);
}

bool Stopping(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->io_lock);
  return h->stop;
}

// A read is complete: every byte to the receive machine, and a short read
// (silence on the line) reported to the framing that delimits frames by it.
void Deliver(LinkHandle* h, size_t n) {
  std::lock_guard<std::mutex> g(h->lock);
  for (size_t i = 0; i < n; ++i) ReceiveChar(*h, h->read_buffer[i]);
  if (n < h->read_size) LineSilence(*h);
}

// Writes the chunk the pump gathered. False when the link is closing.
bool WritePending(LinkHandle* h) {
  uint8_t out[kIoBufferSize];
  size_t n = 0;
  {
    std::lock_guard<std::mutex> g(h->lock);
    if (h->tx_flags & kTxWriting) {
      n = h->chunk_fill;
      std::memcpy(out, h->chunk, n);
    }
  }
  if (n == 0) return true;
  {
    std::lock_guard<std::mutex> g(h->io_lock);
    if (h->stop) return false;
    h->in_write = true;
  }
  // No lock across the write: with output flow control a write can wait
  // for CTS indefinitely, and a change of settings must still go through.
  const long line_us = serial::ByteTimeMicros(h->port->Settings()) * static_cast<long>(n);
  int written = h->port->Write(out, n);
  {
    std::lock_guard<std::mutex> g(h->io_lock);
    h->in_write = false;
    if (h->stop) return false;
  }
  if (written <= 0) {
    // A failing line swallows the bytes, but at the line's pace: the
    // transmitter's enquiries are timed by its writes.
    Pause(h, static_cast<int>(std::max(1L, line_us / 1000)));
    written = static_cast<int>(n);
  }
  std::lock_guard<std::mutex> g(h->lock);
  TransmitPump(*h, static_cast<size_t>(written));
  return true;
}

bool WriteInProgress(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->lock);
  return h->tx_flags & kTxWriting;
}

void ReaderThread(LinkHandle* h) {
  size_t have = 0;  // bytes of the read in progress
  Clock::time_point last_byte{};
  for (;;) {
    if (!WritePending(h)) break;

    int timeout = -1;
    if (WriteInProgress(h)) {
      timeout = 0;
    } else if (have > 0) {
      auto due = last_byte + std::chrono::milliseconds(h->read_interval_ms.load());
      auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(left, 0));
    }
    if (Stopping(h)) break;
    pollfd fds[2] = {{h->port->fd(), POLLIN, 0}, {h->wake_fd, POLLIN, 0}};
    int r = poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) {
      Pause(h, kFailurePauseMs);
      continue;
    }
    if (r > 0 && fds[1].revents) DrainWake(h->wake_fd);
    if (Stopping(h)) break;

    bool failed = false;
    if (r > 0 && fds[0].revents) {
      int got = h->port->Read(h->read_buffer + have, h->read_size - have, 0, 0);
      if (got > 0) {
        have += static_cast<size_t>(got);
        last_byte = Clock::now();
      } else if (got < 0 || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        failed = true;
      }
    }
    if (have > 0 && (have == h->read_size || failed ||
                     Clock::now() >= last_byte + std::chrono::milliseconds(h->read_interval_ms.load()))) {
      Deliver(h, have);
      have = 0;
    }
    // Failed reads are not passed on; the thread keeps waiting, without
    // spinning on a device that is gone.
    if (failed) Pause(h, kFailurePauseMs);
  }
  h->port->Close();
}

}  // namespace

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
      // A write at a slow line rate can take seconds: closing the port ends
      // it at once. Outside a write the thread is woken below instead.
      if (h->in_write && h->port) h->port->Close();
    }
    uint64_t one = 1;
    ssize_t r = write(h->wake_fd, &one, sizeof one);
    (void)r;
    h->reader.join();
  }
  if (h->wake_fd >= 0) close(h->wake_fd);
  h->wake_fd = -1;
  h->port.reset();
}
