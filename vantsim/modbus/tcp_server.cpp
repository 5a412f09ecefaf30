/*
 * Serves Modbus TCP on one listening socket, one client at a time. Listen resolves the host, binds
 * the first address found and records the endpoint with the port actually bound. Run then accepts
 * connections in turn and hands each to Serve. Serve reads MBAP frames, asks the ModbusServer for
 * each answer and writes it back, injecting the faults that Take grants. A readable stop
 * descriptor ends every wait, so Run returns 0 even while a client is connected.
 */
#include "vantsim/modbus/tcp_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantsim::modbus {

namespace {

enum class Got { kData, kClosed, kStop };

// Reads exactly n bytes, watching the stop descriptor.
Got ReadExactly(int fd, int stop_fd, std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Got::kClosed;
    }
    // Stop is checked before reading, so a pending stop wins over pending data.
    if (p[1].revents) return Got::kStop;
    const ssize_t r = read(fd, out + got, n - got);
    // A read of 0 is the peer's end of stream and is reported as kClosed, like an error.
    if (r <= 0) return Got::kClosed;
    got += static_cast<std::size_t>(r);
  }
  return Got::kData;
}

Bytes Mbap(std::uint16_t transaction, std::uint8_t unit, const Bytes& pdu) {
  // The MBAP length counts the unit byte plus the PDU.
  const std::size_t length = pdu.size() + 1;
  // Sized once for the whole frame: growing a seven-byte vector by the PDU
  // makes the optimiser see a copy past its end.
  Bytes f(7 + pdu.size());
  // Transaction and length go big-endian; bytes 2 and 3, the protocol identifier, stay zero from
  // the vector's initialisation.
  f[0] = static_cast<std::uint8_t>(transaction >> 8);
  f[1] = static_cast<std::uint8_t>(transaction);
  f[4] = static_cast<std::uint8_t>(length >> 8);
  f[5] = static_cast<std::uint8_t>(length);
  f[6] = unit;
  std::copy(pdu.begin(), pdu.end(), f.begin() + 7);
  return f;
}

void SendAll(int fd, const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; any failure silently abandons the
    // rest of the bytes.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

TcpServer::~TcpServer() {
  if (listen_fd_ >= 0) close(listen_fd_);
}

bool TcpServer::Listen(const std::string& host, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) {
    if (error) *error = "cannot resolve " + host + ": " + gai_strerror(rc);
    return false;
  }
  // Only the first resolved address is tried.
  int fd = socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, list->ai_addr, list->ai_addrlen) != 0 || listen(fd, 4) != 0) {
    if (error) *error = "cannot listen on " + host + " port " + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    freeaddrinfo(list);
    return false;
  }
  const bool v6 = list->ai_family == AF_INET6;
  freeaddrinfo(list);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  // Reads the port back so that a request for port 0 reports the one the kernel chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  const int bound = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  listen_fd_ = fd;
  endpoint_ = (v6 ? "[" + host + "]" : host) + ":" + std::to_string(bound);
  return true;
}

int TcpServer::Run(int stop_fd) {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (p[1].revents) return 0;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped and polling goes on.
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (log_) log_->Event("connection accepted");
    // Serve returns false only when stop_fd fired; any other end of a connection goes on to the
    // next client.
    const bool go_on = Serve(fd, stop_fd);
    close(fd);
    if (!go_on) return 0;
  }
}

bool TcpServer::Serve(int fd, int stop_fd) {
  for (;;) {
    Bytes header(7);
    Got g = ReadExactly(fd, stop_fd, header.data(), 7);
    // End of stream or a read error drops this connection and lets Run go on; only kStop ends Run.
    if (g != Got::kData) return g != Got::kStop;
    const unsigned length = static_cast<unsigned>(header[4] << 8 | header[5]);
    // The length covers the unit byte and the PDU, so 2..260 allows a PDU of 1 to 259 bytes; a
    // length of 6 reads five PDU bytes.
    if (length < 2 || length > 260) return true;  // not Modbus: drop the connection
    Bytes pdu(length - 1);
    g = ReadExactly(fd, stop_fd, pdu.data(), pdu.size());
    if (g != Got::kData) return g != Got::kStop;
    const std::uint16_t transaction = static_cast<std::uint16_t>(header[0] << 8 | header[1]);
    const std::uint8_t unit = header[6];
    // A request for another unit is read in full and dropped without an answer.
    if (options_.address >= 0 && unit != options_.address) continue;
    if (Take(options_.ignore)) {
      if (log_) log_->Event("request ignored on purpose");
      continue;
    }
    const std::uint8_t reply_unit = static_cast<std::uint8_t>(Take(options_.other_address) ? unit + 1 : unit);
    const Bytes reply = Mbap(transaction, reply_unit, server_.Answer(pdu, options_));
    if (Take(options_.stale))
      SendAll(fd, Mbap(static_cast<std::uint16_t>(transaction - 1), unit, {0x03, 0x02, 0xDE, 0xAD}));
    const bool reset = Take(options_.reset);
    if (reset || Take(options_.close)) {
      // Sends half the reply, rounded down, and then ends the connection, leaving the master a
      // truncated frame.
      SendAll(fd, Bytes(reply.begin(), reply.begin() + static_cast<long>(reply.size() / 2)));
      if (reset) {
        // Zero linger time makes close() send RST instead of an orderly FIN.
        linger l{1, 0};  // close with RST
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      }
      if (log_) log_->Event(reset ? "connection reset on purpose" : "connection closed on purpose");
      return true;
    }
    SendAll(fd, reply);
  }
}

}  // namespace vantsim::modbus
