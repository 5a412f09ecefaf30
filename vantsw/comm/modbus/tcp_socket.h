// The few socket operations the Modbus TCP link needs, on POSIX sockets:
// a connect that never blocks the screen, and the texts of socket errors.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <string>

#include "vantsw/comm/link.h"

// Idle routine and argument called about every 10 ms while connecting.
struct ConnectIdle {
  LinkIdleRoutine routine = nullptr;
  std::uintptr_t argument = 0;
};

struct PeerAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Resolves host (numeric IPv4 or IPv6 used as it stands, names through the
// resolver) and connects to the first address that accepts, within
// budget_ms in all, the name lookup included; the idle routine can abort
// the lookup as well as the connect. Returns a non-blocking socket and the
// peer's address, or -1 with error set.
int ConnectTcpHost(const std::string& host, int port, int budget_ms, ConnectIdle idle, PeerAddress* peer,
                   std::string* error);

// Connects a new non-blocking socket to a known address. -1 with error set
// (and errno_out the cause) on failure.
int ConnectTcpAddress(const PeerAddress& peer, int budget_ms, ConnectIdle idle, std::string* error,
                      int* errno_out = nullptr);

// Shuts the socket down both ways and closes it.
void CloseTcpSocket(int fd);

// The operator's text for a socket error after prefix ("Send ", "Recv "),
// and whether the connection must be established again.
std::string SocketErrorText(const char* prefix, int err, bool* reestablish);

// The name lookup, getaddrinfo's signature. A lookup runs on a thread of its
// own, so that a resolver that never answers cannot hold the caller past
// its budget; the thread finishes on its own and frees what it got.
using HostResolver = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
// Replaces the lookup of names (null: getaddrinfo again), so that tests can
// play a resolver that hangs. Numeric addresses never reach it.
void SetHostResolver(HostResolver resolver);
