#include "vantsw/comm/gateway/gateway_requests.h"

#include <string>

#include "vantsw/comm/gateway/gateway_commands.h"
#include "vantsw/comm/gateway/gateway_framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/transport/serial_transport.h"

namespace {


void SetReplyExpected(LinkHandle* h, bool expected) {
  std::lock_guard<std::mutex> g(h->lock);
  h->framing_mode = FramingMode::kLine;
  h->reply_expected = expected ? 1 : 0;
}

void Send(LinkHandle* h, MessageBuffer* b, const std::string& command) {
  command.copy(reinterpret_cast<char*>(b->data), kDataAreaSize);
  b->length = static_cast<uint16_t>(command.size());
  SetReplyExpected(h, true);
  SendRequest(h, b);
}

// Waits for the next line until the deadline; null when none came in time
// or the operator aborted. Lines that are not the awaited kind restart the
// wait with what is left of the timeout, never with a fresh one, so that a
// gateway chattering garbage cannot hold the screen past the timeout.
MessageBuffer* WaitLine(LinkHandle* h, LinkClock::time_point deadline) { return WaitReplyUntil(h, deadline); }

LinkClock::time_point Deadline(const LinkHandle* h) { return ReplyDeadline(h->reply_timeout); }

bool IsAck(const MessageBuffer* r) { return IsAcknowledgement(r->data, r->length); }

// A request that got no line: say why the port failed, if it did, unless
// the operator aborted.
void NoLine(LinkHandle* h) {
  if (h->idle_aborted) return;
  SetLinkFailure(h, ReportFailedPort(h) ? LinkFailure::kPortGone : LinkFailure::kTimeout);
}

// Tells the gateway the route unless it already has it. b is the request's
// buffer; returns the buffer for the next command (b, or the
// acknowledgement's), or null when the gateway did not acknowledge (b has
// then gone out and is no longer the caller's).
MessageBuffer* RouteExchange(LinkHandle* h, MessageBuffer* b) {
  GatewayState& gw = h->gateway;
  SetReplyExpected(h, false);
  if (SameRoute(h->route, gw.last_route_sent)) return b;
  gw.last_route_sent = h->route;
  Send(h, b, RouteCommand(h->route));
  SetLinkError(h, "No valid reply to A command");
  const LinkClock::time_point deadline = Deadline(h);
  MessageBuffer* r;
  while ((r = WaitLine(h, deadline)) && !IsAck(r)) PutToPool(r);
  SetReplyExpected(h, false);
  if (!r) {
    // The gateway may not have the route: tell it again next time rather
    // than read from whatever device it points at.
    gw.ForgetRoute();
    NoLine(h);
    return nullptr;
  }
  // Whatever else came with the acknowledgement (a second one, say) is no
  // answer to the command that follows: taken for the reply to "W", it
  // would pass a write that the gateway never acknowledged.
  DiscardReplies(h);
  return r;
}

// Common start of both requests: a usable port, no stale lines, a buffer.
MessageBuffer* StartRequest(LinkHandle* h) {
  if (!ReviveFailedPort(h)) {
    SetLinkFailure(h, LinkFailure::kPortGone);
    return nullptr;
  }
  // A line that came after an earlier request gave up is no reply to this
  // one, nor is the start of one.
  DiscardReplies(h);
  {
    std::lock_guard<std::mutex> g(h->lock);
    GatewayDropPartialLine(*h);
  }
  MessageBuffer* b = TakeFromPool();
  if (!b) BufferShortage(h);
  return b;
}

}  // namespace

int GatewayRead(LinkHandle* h, int first, int count, uint16_t* values) {
  if (count == 0) return 0;
  if (static_cast<long>(first) + count - 1 > kGatewayLastRegister) {
    SetLinkError(h, "Gateway can't read status portion");
    SetLinkFailure(h, LinkFailure::kRefused);
    return 0;
  }
  MessageBuffer* b = StartRequest(h);
  if (!b || !(b = RouteExchange(h, b))) return 0;

  Send(h, b, ReadCommand(first, count));
  SetLinkError(h, "No reply to R command");
  MessageBuffer* r = WaitLine(h, Deadline(h));
  SetReplyExpected(h, false);
  if (!r) {
    h->gateway.ForgetRoute();
    NoLine(h);
    return 0;
  }
  const int taken = ParseReadReply(r->data, r->length, count, values);
  PutToPool(r);
  if (taken < count) {
    SetLinkError(h, "Read reply too short");
    SetLinkFailure(h, LinkFailure::kBadReply);
    return 0;
  }
  return count;
}

int GatewayWrite(LinkHandle* h, int first, int count, const uint16_t* values) {
  if (count == 0) return 0;
  if (static_cast<long>(first) + count - 1 > kGatewayLastRegister) {
    SetLinkError(h, "Gateway can't write status portion");
    SetLinkFailure(h, LinkFailure::kRefused);
    return 0;
  }
  const std::string command = WriteCommand(first, count, values);
  if (command.size() > kDataAreaSize) {
    SetLinkError(h, "Gateway write of %d registers too long for one command", count);
    SetLinkFailure(h, LinkFailure::kRefused);
    return 0;
  }
  MessageBuffer* b = StartRequest(h);
  if (!b || !(b = RouteExchange(h, b))) return 0;

  Send(h, b, command);
  SetLinkError(h, "No valid reply to W command");
  const LinkClock::time_point deadline = Deadline(h);
  MessageBuffer* r;
  while ((r = WaitLine(h, deadline)) && !IsAck(r)) {
    PutToPool(r);
    h->gateway.ForgetRoute();
  }
  SetReplyExpected(h, false);
  if (!r) {
    h->gateway.ForgetRoute();
    NoLine(h);
    return 0;
  }
  PutToPool(r);
  return count;
}
