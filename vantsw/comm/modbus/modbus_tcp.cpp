#include "vantsw/comm/modbus/modbus_tcp.h"
#include "vantsw/comm/trace/link_trace.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "vantsw/comm/error_texts.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/modbus/modbus_request.h"
#include "vantsw/comm/modbus/modbus_texts.h"
#include "vantsw/comm/modbus/tcp_socket.h"

namespace {

constexpr int kStepMs = 10;
constexpr int kConnectBudgetMs = kModbusTcpConnectSeconds * 1000;

struct ModbusTcpState : LinkDriverState {
  int fd = -1;  // -1: connect again before the next request
  PeerAddress peer;
  ~ModbusTcpState() override { CloseTcpSocket(fd); }
};

ConnectIdle g_open_idle;

ModbusTcpState& State(LinkHandle* h) { return static_cast<ModbusTcpState&>(*h->driver_state); }

ConnectIdle IdleOf(const LinkHandle* h) { return {h->idle, h->idle_argument}; }

void Disconnect(ModbusTcpState& s) {
  CloseTcpSocket(s.fd);
  s.fd = -1;
}

// A new connection to the address the link was opened with. When the peer
// cannot be reached now, the next request tries again.
bool Reconnect(LinkHandle* h, ModbusTcpState& s) {
  Disconnect(s);
  std::string error;
  s.fd = ConnectTcpAddress(s.peer, kConnectBudgetMs, IdleOf(h), &error);
  return s.fd >= 0;
}

void ReportSocketError(LinkHandle* h, ModbusTcpState& s, const char* prefix, int err) {
  bool reestablish = false;
  const std::string text = SocketErrorText(prefix, err, &reestablish);
  if (reestablish) Reconnect(h, s);
  SetLinkError(h, "%s", text.c_str());  // after the reconnect, whose idle routine may draw
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// Throws away what earlier requests left unread. A connection the server
// closed or reset meanwhile is replaced before the request goes out.
void Drain(LinkHandle* h, ModbusTcpState& s) {
  uint8_t scratch[256];
  for (;;) {
    const ssize_t n = recv(s.fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && WouldBlock(errno)) return;
    Reconnect(h, s);
    return;
  }
}

bool SendAll(LinkHandle* h, ModbusTcpState& s, const uint8_t* data, size_t length) {
  size_t sent = 0;
  int steps = h->reply_timeout;
  while (sent < length) {
    // MSG_NOSIGNAL: a peer that went away must give an error, not SIGPIPE.
    const ssize_t n = send(s.fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    const int err = n < 0 ? errno : EPIPE;
    if (!WouldBlock(err)) {
      ReportSocketError(h, s, "Send ", err);
      return false;
    }
    if (steps-- <= 0) {
      SetLinkError(h, "Reply timeout");
      return false;
    }
    pollfd p{s.fd, POLLOUT, 0};
    poll(&p, 1, kStepMs);
  }
  return true;
}

// One MBAP frame into frame (at most kModbusTcpReceiveSize bytes). tries:
// the wait steps left for the whole request.
bool ReceiveFrame(LinkHandle* h, ModbusTcpState& s, uint8_t* frame, size_t* length, int* tries) {
  size_t wanted = 6, got = 0;
  for (;;) {
    const ssize_t n = recv(s.fd, frame + got, wanted - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<size_t>(n);
      if (wanted == 6 && got == 6) {
        const unsigned field = static_cast<unsigned>(frame[4] << 8 | frame[5]);
        if (field < 2 || 6 + field > kModbusTcpReceiveSize) {
          // The stream has lost its frame boundaries: a new connection
          // starts the next request clean.
          Disconnect(s);
          SetLinkError(h, field < 2 ? "Reply length field %u is too short" : "Reply length field %u exceeds the receive buffer",
                       field);
          return false;
        }
        wanted = 6 + field;
      }
      if (got == wanted) {
        *length = got;
        return true;
      }
      continue;  // the rest may be there already
    }
    if (n == 0) {
      // Closed by the server: nothing more can come on this connection.
      Disconnect(s);
      SetLinkError(h, "Reply timeout");
      return false;
    }
    if (!WouldBlock(errno)) {
      ReportSocketError(h, s, "Recv ", errno);
      return false;
    }
    if (*tries <= 0) {
      SetLinkError(h, "Reply timeout");
      return false;
    }
    --*tries;
    if (h->idle && !h->idle(h->idle_argument)) {
      SetLinkError(h, "Application idle abort");
      return false;
    }
    // Wakes as soon as bytes arrive; the step bounds the wait so that the
    // idle routine runs at least this often.
    pollfd p{s.fd, POLLIN, 0};
    poll(&p, 1, kStepMs);
  }
}

void ReportCause(LinkHandle* h, const ModbusRequest& r, const ModbusReplyCheck& c) {
  switch (c.cause) {
    case ModbusReplyCause::kOk:
      break;
    case ModbusReplyCause::kException:
      if (*ModbusExceptionText(c.code))
        SetLinkError(h, "%s", ModbusExceptionText(c.code));
      else
        SetLinkError(h, "Modbus error reply %u", c.code);
      break;
    case ModbusReplyCause::kWrongOpcode:
      SetLinkError(h, "Reply opcode doesn't match query");
      break;
    case ModbusReplyCause::kCountMismatch:
      SetLinkError(h, "Reply length %u doesn't match query %u", c.byte_count, static_cast<unsigned>(r.count));
      break;
    case ModbusReplyCause::kWrongSize:
      SetLinkError(h, "Read reply was wrong size");
      break;
  }
}

int Exchange(LinkHandle* h, const ModbusRequest& r, uint16_t* values) {
  if (!LinkValid(h) || !h->driver_state) return 0;
  ModbusTcpState& s = State(h);
  uint8_t request[kMbapHeaderSize + kDataAreaSize];
  const size_t pdu = BuildModbusPdu(r, request + kMbapHeaderSize, sizeof request - kMbapHeaderSize);
  if (pdu == 0) {
    SetModbusTooLargeError(h, r);
    return 0;
  }
  if (s.fd < 0 && !Reconnect(h, s)) {
    SetLinkError(h, "Send The socket is not connected");
    return 0;
  }
  const uint16_t transaction = ++h->transaction;
  const size_t length = 1 + pdu;
  request[0] = static_cast<uint8_t>(transaction >> 8);
  request[1] = static_cast<uint8_t>(transaction);
  request[2] = request[3] = 0;
  request[4] = static_cast<uint8_t>(length >> 8);
  request[5] = static_cast<uint8_t>(length);
  request[6] = static_cast<uint8_t>(h->route.count);

  Drain(h, s);
  if (s.fd < 0) {
    SetLinkError(h, "Send The socket is not connected");
    return 0;
  }
  if (LinkTraceOn()) TraceFrame(kLinkModbusTcp, TraceDirection::kSent, request, kMbapHeaderSize + pdu, true);
  if (!SendAll(h, s, request, kMbapHeaderSize + pdu)) return 0;

  uint8_t frame[kModbusTcpReceiveSize];
  size_t got = 0;
  int tries = h->reply_timeout;
  for (;;) {
    if (!ReceiveFrame(h, s, frame, &got, &tries)) return 0;
    if (LinkTraceOn()) TraceFrame(kLinkModbusTcp, TraceDirection::kReceived, frame, got, true);
    // Replies to earlier requests (that timed out) are skipped; the 16-bit
    // counter wraps, so "earlier" is a signed distance.
    const uint16_t id = static_cast<uint16_t>(frame[0] << 8 | frame[1]);
    if (static_cast<int16_t>(id - transaction) >= 0) break;
  }
  if (frame[6] != static_cast<uint8_t>(h->route.count)) {
    SetLinkError(h, "Reply drop doesn't match query");
    return 0;
  }
  const uint8_t* reply = frame + kMbapHeaderSize;
  const size_t reply_length = got - kMbapHeaderSize;
  ModbusReplyCheck c = CheckModbusReply(r, reply, reply_length);
  // The size of a reply matters only where values are read from it.
  if (c.cause == ModbusReplyCause::kWrongSize &&
      (!r.IsRead() || reply_length >= ModbusReplyPduLength(r)))
    c.cause = ModbusReplyCause::kOk;
  if (c.cause != ModbusReplyCause::kOk) {
    ReportCause(h, r, c);
    return 0;
  }
  if (r.IsRead()) CopyModbusValues(reply, r.count, values);
  return 1;
}

}  // namespace

void LinkSetOpenIdleCallback(LinkIdleRoutine routine, std::uintptr_t argument) {
  g_open_idle = {routine, argument};
}

LinkHandle* LinkOpenModbusTcp(const std::string& host, int tcp_port, int unit) {
  std::unique_ptr<LinkHandle> h(new (std::nothrow) LinkHandle);
  std::unique_ptr<ModbusTcpState> s(new (std::nothrow) ModbusTcpState);
  if (!h || !s) {
    SetLinkOpenError("Out of memory");
    return nullptr;
  }
  h->link_type = kLinkModbusTcp;
  h->framing_mode = 0;
  h->route.count = static_cast<uint16_t>(unit);
  h->transaction = static_cast<uint16_t>(std::time(nullptr));
  std::string error;
  s->fd = ConnectTcpHost(host, tcp_port, kConnectBudgetMs, g_open_idle, &s->peer, &error);
  if (s->fd < 0) {
    SetLinkOpenError(error);
    return nullptr;
  }
  h->driver_state = std::move(s);
  SetLinkOpenError("");
  return h.release();
}

int ModbusTcpRead(LinkHandle* h, int first, int count, uint16_t* values) {
  return Exchange(h, {kModbusReadHolding, first, count, nullptr}, values);
}

int ModbusTcpReadInput(LinkHandle* h, int first, int count, uint16_t* values) {
  return Exchange(h, {kModbusReadInput, first, count, nullptr}, values);
}

int ModbusTcpWrite(LinkHandle* h, int first, int count, const uint16_t* values) {
  return Exchange(h, {kModbusWriteMultiple, first, count, values}, nullptr);
}

int ModbusTcpWriteInput(LinkHandle* h, int first, int count, const uint16_t* values) {
  return Exchange(h, {kModbusWriteFileRecord, first, count, values}, nullptr);
}

void ModbusTcpClose(LinkHandle* h) { h->driver_state.reset(); }
