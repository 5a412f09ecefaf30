/*
 * Non-blocking TCP connects for the Modbus TCP link, bounded by one deadline. Numeric hosts are
 * parsed at once; names are looked up on a detached thread. Each resulting address is then tried
 * with a non-blocking connect polled in 10 ms steps. Between steps the idle routine runs, so the
 * operator can abort. ConnectTcpHost returns the address that answered, so ConnectTcpAddress can
 * connect again without a lookup. SocketErrorText turns errno values into operator texts and says
 * whether the connection has to be reopened.
 */
#include "vantsw/comm/modbus/tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Poll step in milliseconds, which is also how often the idle routine runs while waiting.
constexpr int kStepMs = 10;

struct SocketError {
  int err;
  const char* text;
  // True where the error means the connection is over and a new one is needed.
  bool reestablish;
};

// The causes that match the errors the module's users know by these texts.
const SocketError kSocketErrors[] = {
    {EFAULT, "Buffer overflow or protection fault", false},
    {EBADF, "Handle corruption S", false},
    {ENOTSOCK, "Handle corruption S", false},
    {EMSGSIZE, "Reply message too large", false},
    {ENETDOWN, "The network subsystem has failed", false},
    {ENETRESET, "Connection broken by keep-alive failure", true},
    {ECONNABORTED, "Circuit terminated by time-out or failure", true},
    {ECONNRESET, "Circuit reset by peer", true},
    {ENOTCONN, "The socket is not connected", true},
    {EPIPE, "The socket is not connected", true},
    {ETIMEDOUT, "Connection dropped by network or peer failure", true},
};

// Waits for a non-blocking connect to finish. 0, or the error.
int FinishConnect(int fd, Clock::time_point deadline, ConnectIdle idle, bool* aborted) {
  for (;;) {
    // Writability means the connect has finished, whether it succeeded or not. SO_ERROR then says
    // which.
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, kStepMs);
    // EINTR counts as an empty step, so a signal does not end the wait.
    if (r < 0 && errno != EINTR) return errno;
    if (r > 0) {
      int err = 0;
      socklen_t len = sizeof err;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
      return err;
    }
    // The idle routine runs only on steps where the socket was not ready. An abort wins over a
    // deadline reached on the same step.
    if (idle.routine && !idle.routine(idle.argument)) {
      *aborted = true;
      return ECANCELED;
    }
    // The deadline is checked after each step, so the wait can pass it by up to one step.
    if (Clock::now() >= deadline) return ETIMEDOUT;
  }
}

int ConnectOne(const sockaddr* address, socklen_t length, Clock::time_point deadline, ConnectIdle idle,
               bool* aborted, int* err) {
  // SOCK_NONBLOCK makes connect return EINPROGRESS instead of blocking, and the socket stays
  // non-blocking for the link's sends and receives.
  const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  *err = 0;
  // An immediate success leaves err at 0. EINPROGRESS waits for the outcome. Any other errno is
  // the failure itself.
  if (connect(fd, address, length) != 0) *err = errno == EINPROGRESS ? FinishConnect(fd, deadline, idle, aborted) : errno;
  if (*err != 0) {
    // The socket is closed on every failure, so only err carries the cause back.
    close(fd);
    return -1;
  }
  // A request is one small write answered by one small reply: waiting to
  // merge writes would only add delay.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Loaded once per lookup, so a resolver replaced meanwhile affects only later lookups.
std::atomic<HostResolver> g_resolver{nullptr};

std::string BudgetText(int budget_ms) {
  // For example, 5000 gives "5 seconds" and 2500 gives "2500 ms".
  if (budget_ms % 1000 == 0) return std::to_string(budget_ms / 1000) + " seconds";
  return std::to_string(budget_ms) + " ms";
}

std::string ConnectFailure(int err, bool aborted, int budget_ms) {
  // An abort hides the error it caused (ECANCELED). A timeout names the budget, and anything else
  // uses strerror.
  if (aborted) return "Connection attempt aborted";
  if (err == ETIMEDOUT) return "No answer from the host within " + BudgetText(budget_ms);
  return std::strerror(err);
}

// One name lookup, shared by the thread that runs it and the caller that
// may stop waiting for it; whoever comes last frees it.
struct Lookup {
  std::string host, service;
  // Copied, so the thread never refers to the caller's stack after the caller leaves.
  addrinfo hints{};
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;       // rc and list are set
  bool abandoned = false;  // the caller left: the thread frees the list
  int rc = EAI_AGAIN;
  addrinfo* list = nullptr;
};

enum class LookupEnd { kDone, kAborted, kTimedOut };

LookupEnd LookUp(const std::string& host, const std::string& service, const addrinfo& hints,
                 Clock::time_point deadline, ConnectIdle idle, int* rc, addrinfo** list) {
  // A numeric address needs no resolver and cannot block.
  addrinfo numeric = hints;
  // With AI_NUMERICHOST, a name fails at once instead of querying, and the code falls through to
  // the threaded lookup.
  numeric.ai_flags |= AI_NUMERICHOST;
  *list = nullptr;
  *rc = getaddrinfo(host.c_str(), service.c_str(), &numeric, list);
  if (*rc == 0) return LookupEnd::kDone;

  HostResolver resolver = g_resolver.load();
  if (!resolver) resolver = getaddrinfo;
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  lookup->service = service;
  lookup->hints = hints;
  try {
    // The thread holds its own shared_ptr, so the Lookup outlives whichever side finishes first.
    std::thread([lookup, resolver] {
      addrinfo* found = nullptr;
      const int result = resolver(lookup->host.c_str(), lookup->service.c_str(), &lookup->hints, &found);
      std::lock_guard<std::mutex> g(lookup->lock);
      // The caller has gone, so the list is freed here because nobody else would.
      if (lookup->abandoned) {
        if (result == 0 && found) freeaddrinfo(found);
        return;
      }
      lookup->rc = result;
      lookup->list = result == 0 ? found : nullptr;
      lookup->done = true;
      lookup->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: a lookup that blocks is still better than none.
    *rc = resolver(host.c_str(), service.c_str(), &hints, list);
    return LookupEnd::kDone;
  }
  std::unique_lock<std::mutex> g(lookup->lock);
  for (;;) {
    if (lookup->finished.wait_for(g, std::chrono::milliseconds(kStepMs), [&] { return lookup->done; })) {
      *rc = lookup->rc;
      *list = lookup->list;
      return LookupEnd::kDone;
    }
    // The lock is released around the idle routine so the lookup thread can finish meanwhile.
    g.unlock();
    const bool go_on = !idle.routine || idle.routine(idle.argument);
    const bool late = Clock::now() >= deadline;
    g.lock();
    // Marking abandoned after the thread has finished would leave nobody to free the list.
    if (lookup->done) continue;  // it answered meanwhile: take the answer
    if (!go_on || late) {
      lookup->abandoned = true;
      // go_on false means the idle routine asked to stop, which wins over lateness.
      return go_on ? LookupEnd::kTimedOut : LookupEnd::kAborted;
    }
  }
}

}  // namespace

void SetHostResolver(HostResolver resolver) { g_resolver = resolver; }

int ConnectTcpHost(const std::string& host, int port, int budget_ms, ConnectIdle idle, PeerAddress* peer,
                   std::string* error) {
  // An empty host is refused before any lookup.
  if (host.empty()) {
    *error = "No host given for the Modbus TCP link";
    return -1;
  }
  // Every address the name has, of both families: one that this machine
  // cannot reach fails at once and the next one is tried.
  addrinfo hints{};
  // AF_UNSPEC returns both families. AI_NUMERICSERV applies because the service is the port number
  // as text.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  // One deadline covers the lookup and every connect attempt.
  const auto deadline = Clock::now() + std::chrono::milliseconds(budget_ms);
  int rc = 0;
  switch (LookUp(host, service, hints, deadline, idle, &rc, &list)) {
    case LookupEnd::kAborted:
      *error = "Connection attempt aborted";
      return -1;
    case LookupEnd::kTimedOut:
      *error = "Cannot resolve host " + host + ": no answer within " + BudgetText(budget_ms);
      return -1;
    case LookupEnd::kDone:
      break;
  }
  if (rc != 0) {
    *error = "Cannot resolve host " + host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1, err = 0;
  bool aborted = false;
  // The loop stops at the first socket, on an abort, or at the list's end. err holds the last
  // attempt's cause.
  for (addrinfo* a = list; a && fd < 0 && !aborted; a = a->ai_next) {
    fd = ConnectOne(a->ai_addr, a->ai_addrlen, deadline, idle, &aborted, &err);
    if (fd >= 0) {
      std::memcpy(&peer->address, a->ai_addr, a->ai_addrlen);
      peer->length = a->ai_addrlen;
    }
    // Once the budget is spent, no further address is tried.
    if (Clock::now() >= deadline) break;
  }
  freeaddrinfo(list);
  // For example: the host, then " port 502: No answer from the host within 5 seconds".
  if (fd < 0) *error = host + " port " + service + ": " + ConnectFailure(err, aborted, budget_ms);
  return fd;
}

int ConnectTcpAddress(const PeerAddress& peer, int budget_ms, ConnectIdle idle, std::string* error,
                      int* errno_out) {
  bool aborted = false;
  int err = 0;
  // Each call starts its own deadline from budget_ms.
  const int fd = ConnectOne(reinterpret_cast<const sockaddr*>(&peer.address), peer.length,
                            Clock::now() + std::chrono::milliseconds(budget_ms), idle, &aborted, &err);
  if (fd < 0) {
    *error = ConnectFailure(err, aborted, budget_ms);
    if (errno_out) *errno_out = err;
  }
  return fd;
}

void CloseTcpSocket(int fd) {
  // A negative descriptor is ignored, so closing an already closed state does nothing.
  if (fd < 0) return;
  // shutdown ends the connection in both directions before the descriptor is released.
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

std::string SocketErrorText(const char* prefix, int err, bool* reestablish) {
  *reestablish = false;
  for (const SocketError& e : kSocketErrors) {
    if (e.err == err) {
      *reestablish = e.reestablish;
      return std::string(prefix) + e.text;
    }
  }
  char text[120];
  // An error missing from the table gets its number and strerror text, cut to fit the buffer.
  std::snprintf(text, sizeof text, "%ssocket error %d, %s", prefix, err, std::strerror(err));
  return text;
}
