/*
 * Create sets up both ends and the per-direction seeds, then starts one thread running Run until a
 * byte on the stop pipe wakes it. Run polls the near pty master, the far device and the stop pipe.
 * It passes each read through Mangle into the opposite direction's pending string, and Flush
 * writes as much of that string as each side takes. Only that thread touches the Direction buffers
 * and generators; the counters are atomics so Counters can read them from another thread.
 */
#include "noise_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace robustness {

// The thread starts only after every field is set, because Run reads them without locks.
std::unique_ptr<NoiseProxy> NoiseProxy::Create(const std::string& far_device, double rate, std::uint64_t seed,
                                               std::string* error) {
  std::unique_ptr<NoiseProxy> p(new NoiseProxy);
  p->near_ = serial::Pty::Create(error);
  if (!p->near_) return nullptr;
  p->far_fd_ = ::open(far_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios tio{};
  if (p->far_fd_ < 0 || ::tcgetattr(p->far_fd_, &tio) != 0) {
    if (error) *error = far_device + ": " + std::strerror(errno);
    return nullptr;
  }
  ::cfmakeraw(&tio);
  ::tcsetattr(p->far_fd_, TCSANOW, &tio);
  if (::pipe2(p->stop_pipe_, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  p->rate_ = rate;
  p->to_far_.random.seed(seed);
  p->to_near_.random.seed(seed ^ 0x9E3779B97F4A7C15ULL);
  p->thread_ = std::thread([raw = p.get()] { raw->Run(); });
  return p;
}

// The stop byte wakes the poll in Run, which then returns. The join comes before the descriptors
// are closed, and near_ is released only after this body, once the thread is gone.
NoiseProxy::~NoiseProxy() {
  if (thread_.joinable()) {
    (void)!::write(stop_pipe_[1], "x", 1);
    thread_.join();
  }
  for (int fd : {far_fd_, stop_pipe_[0], stop_pipe_[1]})
    if (fd >= 0) ::close(fd);
}

NoiseCounters NoiseProxy::Counters() const {
  NoiseCounters c;
  c.bytes = bytes_;
  c.flipped = flipped_;
  c.dropped = dropped_;
  c.doubled = doubled_;
  return c;
}

// Each byte draws one chance value. A damaged byte draws again to choose flip, drop or double, and
// a flip draws its bit. With rate 0 no value is drawn.
void NoiseProxy::Mangle(Direction& d, const unsigned char* in, std::size_t n) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    ++bytes_;
    const unsigned char byte = in[i];
    if (rate_ <= 0 || chance(d.random) >= rate_) {
      d.pending += static_cast<char>(byte);
      continue;
    }
    switch (d.random() % 3) {
      case 0:
        d.pending += static_cast<char>(byte ^ (1u << (d.random() % 8)));
        ++flipped_;
        break;
      case 1:
        ++dropped_;
        break;
      default:
        d.pending.append(2, static_cast<char>(byte));
        ++doubled_;
        break;
    }
  }
}

// A partial write drops the written prefix and loops. EAGAIN returns true with the rest kept, and
// Run then asks poll for POLLOUT. Any other error, or a zero write, returns false and ends Run.
bool NoiseProxy::Flush(int fd, Direction& d) {
  while (!d.pending.empty()) {
    const ssize_t w = ::write(fd, d.pending.data(), d.pending.size());
    if (w > 0) {
      d.pending.erase(0, static_cast<std::size_t>(w));
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return w < 0 && errno == EAGAIN;  // full: poll says when to go on
    }
  }
  return true;
}

void NoiseProxy::Run() {
  const int near_fd = near_->master_fd();
  unsigned char buffer[512];
  for (;;) {
    pollfd fds[3] = {{near_fd, POLLIN, 0}, {far_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (!to_near_.pending.empty()) fds[0].events |= POLLOUT;
    if (!to_far_.pending.empty()) fds[1].events |= POLLOUT;
    // A timeout leaves every revents at 0 and only retries the flushes.
    if (::poll(fds, 3, 1000) < 0 && errno != EINTR) return;
    if (fds[2].revents) return;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(near_fd, buffer, sizeof buffer);
      if (n > 0) Mangle(to_far_, buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(far_fd_, buffer, sizeof buffer);
      if (n > 0) Mangle(to_near_, buffer, static_cast<std::size_t>(n));
    }
    // A hang-up on either side (a master between two opens) is no reason to
    // stop; the pty keeps its slave open, so it does not spin either.
    if (!Flush(far_fd_, to_far_) || !Flush(near_fd, to_near_)) return;
  }
}

}  // namespace robustness
