#include "vantsw/comm/modbus/modbus_tcp.h"
#include "vantsw/comm/trace/link_trace.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "vantsw/comm/error_texts.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/modbus/mbap_frame.h"
#include "vantsw/comm/modbus/modbus_request.h"
#include "vantsw/comm/modbus/modbus_texts.h"
#include "vantsw/comm/modbus/tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStep = std::chrono::milliseconds(10);
constexpr int kConnectBudgetMs = kModbusTcpConnectSeconds * 1000;
constexpr int kLastUnit = 255;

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

// A socket error with its text. A connection the error has ended is only
// closed here: the next request connects again, so that this one ends now
// and not after a connect that may take its own seconds.
void ReportSocketError(LinkHandle* h, ModbusTcpState& s, const char* prefix, int err) {
  bool reestablish = false;
  const std::string text = SocketErrorText(prefix, err, &reestablish);
  if (reestablish) Disconnect(s);
  SetLinkError(h, "%s", text.c_str());
  SetLinkFailure(h, LinkFailure::kPortGone);
}

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// The wait of one request: one deadline on the wall clock for everything
// the server does, counted from before the drain, and the idle routine (the
// operator's Esc) on every pass that waits and at least every step while
// bytes keep coming. Counting idle steps instead let a server that never
// stops sending hold the program for ever.
class RequestWait {
 public:
  explicit RequestWait(LinkHandle* h)
      : h_(h), deadline_(Clock::now() + h->reply_timeout * kStep), last_idle_(Clock::now()) {}

  // Before each pass; waiting: the pass is about to wait for the socket.
  // False, with the text set, when the time is up or the operator aborted.
  bool Pass(bool waiting) {
    const Clock::time_point now = Clock::now();
    if (waiting || now - last_idle_ >= kStep) {
      last_idle_ = now;
      if (h_->idle && !h_->idle(h_->idle_argument)) {
        SetLinkError(h_, "Application idle abort");
        SetLinkFailure(h_, LinkFailure::kAborted);
        return false;
      }
    }
    if (Clock::now() >= deadline_) {
      timed_out_ = true;
      SetLinkError(h_, "Reply timeout");
      SetLinkFailure(h_, LinkFailure::kTimeout);
      return false;
    }
    return true;
  }

  // Waits for the socket to be ready for events, at most one step and
  // never past the deadline.
  void Poll(int fd, short events) const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    const auto wait = std::min<std::chrono::milliseconds>(kStep, std::max(left, std::chrono::milliseconds(0)));
    pollfd p{fd, events, 0};
    poll(&p, 1, static_cast<int>(wait.count()));
  }

  bool TimedOut() const { return timed_out_; }

 private:
  LinkHandle* h_;
  Clock::time_point deadline_;
  Clock::time_point last_idle_;
  bool timed_out_ = false;
};

// Throws away what earlier requests left unread. A connection the server
// closed or reset meanwhile is replaced before the request goes out; one
// that never falls quiet within the request's time is given up.
bool Drain(LinkHandle* h, ModbusTcpState& s, RequestWait& wait) {
  uint8_t scratch[256];
  for (;;) {
    const ssize_t n = recv(s.fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n > 0) {
      if (wait.Pass(false)) continue;
      if (wait.TimedOut()) Disconnect(s);
      return false;
    }
    if (n < 0 && WouldBlock(errno)) return true;
    Reconnect(h, s);
    if (s.fd >= 0) return true;
    SetLinkError(h, "Send The socket is not connected");
    SetLinkFailure(h, LinkFailure::kPortGone);
    return false;
  }
}

bool SendAll(LinkHandle* h, ModbusTcpState& s, const uint8_t* data, size_t length, RequestWait& wait) {
  size_t sent = 0;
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
    if (!wait.Pass(true)) return false;
    wait.Poll(s.fd, POLLOUT);
  }
  return true;
}

// The next whole MBAP frame into reader.
bool ReceiveFrame(LinkHandle* h, ModbusTcpState& s, MbapReader& reader, RequestWait& wait) {
  reader.Reset();
  for (;;) {
    const ssize_t n = recv(s.fd, reader.Cursor(), reader.Missing(), MSG_DONTWAIT);
    if (n > 0) {
      switch (reader.Took(static_cast<size_t>(n))) {
        case MbapReader::Step::kFrame:
          return true;
        case MbapReader::Step::kShortLength:
        case MbapReader::Step::kLongLength:
          // The stream has lost its frame boundaries: a new connection
          // starts the next request clean.
          Disconnect(s);
          SetLinkError(h,
                       reader.LengthField() < 2 ? "Reply length field %u is too short"
                                                : "Reply length field %u exceeds the receive buffer",
                       reader.LengthField());
          SetLinkFailure(h, LinkFailure::kBadReply);
          return false;
        case MbapReader::Step::kMore:
          // The rest may be there already; a server that keeps sending
          // still meets the deadline and the operator's Esc. One that was
          // still sending at the deadline will not stop for the next
          // request either: that one starts on a new connection.
          if (wait.Pass(false)) continue;
          if (wait.TimedOut()) Disconnect(s);
          return false;
      }
    }
    if (n == 0) {
      // Closed by the server: nothing more can come on this connection.
      Disconnect(s);
      SetLinkError(h, "Reply timeout");
      SetLinkFailure(h, LinkFailure::kPortGone);
      return false;
    }
    if (!WouldBlock(errno)) {
      ReportSocketError(h, s, "Recv ", errno);
      return false;
    }
    if (!wait.Pass(true)) return false;
    wait.Poll(s.fd, POLLIN);
  }
}

void ReportCause(LinkHandle* h, const ModbusRequest& r, const ModbusReplyCheck& c) {
  if (c.cause == ModbusReplyCause::kException)
    SetLinkFailure(h, LinkFailure::kException, c.code);
  else
    SetLinkFailure(h, LinkFailure::kBadReply);
  if (SetModbusSharedReplyError(h, r, c)) return;
  switch (c.cause) {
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
      SetLinkError(h, r.IsRead() ? "Read reply was wrong size" : "Write reply was wrong size");
      break;
    default:
      break;
  }
}

// What a frame that is not this request's answer says, for the operator.
void ReportMismatch(LinkHandle* h, MbapMatch match, const uint8_t* frame, uint16_t transaction) {
  SetLinkFailure(h, LinkFailure::kBadReply);
  switch (match) {
    case MbapMatch::kOtherTransaction:
      SetLinkError(h, "Reply transaction %u doesn't match query %u", MbapTransaction(frame),
                   static_cast<unsigned>(transaction));
      break;
    case MbapMatch::kOtherProtocol:
      SetLinkError(h, "Reply protocol id %u is not Modbus", MbapProtocol(frame));
      break;
    case MbapMatch::kOtherUnit:
      SetLinkError(h, "Reply drop doesn't match query");
      break;
    default:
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
    SetLinkFailure(h, LinkFailure::kRefused);
    return 0;
  }
  if (s.fd < 0 && !Reconnect(h, s)) {
    SetLinkError(h, "Send The socket is not connected");
    SetLinkFailure(h, LinkFailure::kPortGone);
    return 0;
  }
  const uint16_t transaction = ++h->transaction;
  const auto unit = static_cast<uint8_t>(h->route.count);
  PutMbapHeader(request, transaction, unit, pdu);

  RequestWait wait(h);
  if (!Drain(h, s, wait)) return 0;
  if (LinkTraceOn()) TraceFrame(kLinkModbusTcp, TraceDirection::kSent, request, kMbapHeaderSize + pdu, true);
  if (!SendAll(h, s, request, kMbapHeaderSize + pdu, wait)) return 0;

  MbapReader reader;
  MbapMatch match;
  do {
    if (!ReceiveFrame(h, s, reader, wait)) return 0;
    if (LinkTraceOn()) TraceFrame(kLinkModbusTcp, TraceDirection::kReceived, reader.Frame(), reader.Length(), true);
    // Replies to earlier requests (that timed out) are skipped.
    match = MatchMbapFrame(reader.Frame(), transaction, unit);
  } while (match == MbapMatch::kEarlier);
  if (match != MbapMatch::kAnswer) {
    ReportMismatch(h, match, reader.Frame(), transaction);
    return 0;
  }
  const uint8_t* reply = reader.Frame() + kMbapHeaderSize;
  const ModbusReplyCheck c = CheckModbusReply(r, reply, reader.Length() - kMbapHeaderSize);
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
  // The unit id is one byte on the wire: a larger one would be cut to
  // another unit's id.
  if (unit < 0 || unit > kLastUnit) {
    SetLinkOpenError("Unit id " + std::to_string(unit) + " is outside 0 to " + std::to_string(kLastUnit));
    return nullptr;
  }
  std::unique_ptr<LinkHandle> h(new (std::nothrow) LinkHandle);
  std::unique_ptr<ModbusTcpState> s(new (std::nothrow) ModbusTcpState);
  if (!h || !s) {
    SetLinkOpenError("Out of memory");
    return nullptr;
  }
  h->link_type = kLinkModbusTcp;
  h->framing_mode = FramingMode::kNone;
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
