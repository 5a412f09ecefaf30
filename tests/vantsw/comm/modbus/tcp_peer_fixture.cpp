/*
 * Implements the scripted loopback Modbus TCP server. The constructor listens on a kernel-chosen
 * port and starts one thread that accepts connections and serves each to its end before accepting
 * the next. Each request is read by its MBAP length and handed to the script under the mutex, then
 * the answer's bytes are sent, optionally followed by an endless stream, a reset or a close. A
 * byte written to the stop pipe by the destructor wakes every blocking poll so the thread returns
 * and can be joined.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tcp_peer.h"

TcpPeer::TcpPeer(const std::string& address) {
  // Any colon picks IPv6; the zeroed port in ss lets bind choose a free port, which getsockname
  // then reads back.
  const bool v6 = address.find(':') != std::string::npos;
  listen_fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return;
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage ss{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a->sin_addr);
    len = sizeof *a;
  }
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(listen_fd_, 4) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  // The thread starts only once the stop pipe exists, since every poll in it watches the pipe's
  // read end.
  if (pipe(stop_) != 0) return;
  thread_ = std::thread([this] { Run(); });
}

TcpPeer::~TcpPeer() {
  if (thread_.joinable()) {
    char c = 1;
    // One byte makes the pipe readable for good, so Run, ReadExactly and Stream all see stop on
    // their next poll and return.
    [[maybe_unused]] ssize_t n = write(stop_[1], &c, 1);
    thread_.join();
  }
  for (int fd : {listen_fd_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
}

void TcpPeer::SetScript(Script s) {
  std::lock_guard<std::mutex> g(mu_);
  script_ = std::move(s);
}

// Offsets follow MBAP: bytes 0-1 transaction, 6 unit, 7 function, 8-11 first register and count. A
// read of first 0, count 2 answers 1 and 2. A 0x10 write gets back its first five PDU bytes; any
// other function gets its whole PDU back.
TcpPeer::Answer TcpPeer::Normal(const mbwire::Bytes& q) {
  const uint8_t function = q[7];
  const unsigned first = static_cast<unsigned>(q[8] << 8 | q[9]);
  const unsigned count = static_cast<unsigned>(q[10] << 8 | q[11]);
  const uint16_t tid = static_cast<uint16_t>(q[0] << 8 | q[1]);
  if (function == 0x03 || function == 0x04) {
    std::vector<uint16_t> v;
    for (unsigned i = 0; i < count; ++i) v.push_back(static_cast<uint16_t>(first + 1 + i));
    return {mbwire::Mbap(tid, q[6], mbwire::ReadReply(function, v))};
  }
  if (function == 0x10) return {mbwire::Mbap(tid, q[6], mbwire::Bytes(q.begin() + 7, q.begin() + 12))};
  return {mbwire::Mbap(tid, q[6], mbwire::Bytes(q.begin() + 7, q.end()))};
}

void TcpPeer::Run() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // A failed poll, such as one cut by a signal, is simply retried.
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections;
    Serve(fd);
  }
}

// Reads exactly n bytes; false when the connection ended or stop was asked.
static bool ReadExactly(int fd, int stop, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return false;
    const ssize_t r = read(fd, out + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

void TcpPeer::Serve(int fd) {
  for (;;) {
    mbwire::Bytes q(7);
    if (!ReadExactly(fd, stop_[0], q.data(), 7)) break;
    // The MBAP length includes the unit byte already read at offset 6: a read request with length
    // 6 needs 5 more bytes, 12 in all.
    const size_t rest = static_cast<size_t>(q[4] << 8 | q[5]) - 1;
    q.resize(7 + rest);
    if (!ReadExactly(fd, stop_[0], q.data() + 7, rest)) break;
    ++requests;
    Answer a;
    {
      // SetScript runs on the test's thread, so the script is called under the same mutex.
      std::lock_guard<std::mutex> g(mu_);
      a = script_(q);
    }
    if (!a.bytes.empty()) [[maybe_unused]] ssize_t n = send(fd, a.bytes.data(), a.bytes.size(), MSG_NOSIGNAL);
    if (!a.stream.empty() && !Stream(fd, a.stream)) break;
    if (a.after == After::kReset) {
      // A zero linger time makes close send RST instead of FIN.
      linger l{1, 0};  // close with RST
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      break;
    }
    if (a.after == After::kClose) break;
  }
  close(fd);
  ++closed;
}

// Sends bytes again and again, as fast as the client takes them. False when
// the connection ended or stop was asked.
bool TcpPeer::Stream(int fd, const mbwire::Bytes& bytes) {
  mbwire::Bytes burst;
  while (burst.size() < 4096) burst.insert(burst.end(), bytes.begin(), bytes.end());
  size_t at = 0;
  for (;;) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {stop_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return false;
    // POLLERR or POLLHUP means the client has gone, so streaming ends.
    if (p[0].revents & (POLLERR | POLLHUP)) return false;
    const ssize_t n = send(fd, burst.data() + at, burst.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    streamed += n;
    // Whole copies of bytes, so that the stream keeps its frame boundaries.
    at = (at + static_cast<size_t>(n)) % burst.size();
  }
}
