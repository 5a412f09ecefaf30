#include "vantsw/comm/symax/symax_requests.h"

#include <algorithm>

#include "vantsw/comm/error_texts.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/transport/serial_transport.h"

namespace {

constexpr uint8_t kOpRead = 0x00, kOpReadExtended = 0x20, kOpWrite = 0x02, kOpWriteExtended = 0x1E,
                  kOpTunnel = 0x22;
constexpr uint8_t kReplyRead = 0x86, kReplyReadExtended = 0x90, kReplyWrite = 0x80,
                  kReplyWriteExtended = 0x92, kReplyError = 0xA2;

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

bool IsHexDigit(uint8_t c) {
  c &= 0x7F;
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Next transaction number; the extended opcodes carry only 6 bits of it.
uint8_t NextTransaction(LinkHandle* h) {
  uint8_t t = static_cast<uint8_t>(h->transaction & 0xFF);
  ++h->transaction;
  return h->priority ? (t & 0x3F) : t;
}

void SetSyMaxCodeError(LinkHandle* h, unsigned code) {
  SetLinkError(h, "(%u) %s", code, SyMaxErrorText(code));
  SetLinkFailure(h, LinkFailure::kException, code);
}

// A request that got no reply: the port's own failure, or the timeout
// (whose text the caller has set). An operator's abort keeps its kind.
bool NoReply(LinkHandle* h) {
  if (h->idle_aborted) return false;
  const bool gone = ReportFailedPort(h);
  SetLinkFailure(h, gone ? LinkFailure::kPortGone : LinkFailure::kTimeout);
  return gone;
}

// A reply that came but did not answer the request, unless a kind was set.
int Checked(LinkHandle* h, MessageBuffer* r, int result) {
  PutToPool(r);
  if (!result && h->failure == LinkFailure::kNone) SetLinkFailure(h, LinkFailure::kBadReply);
  return result;
}

bool Revived(LinkHandle* h) {
  if (ReviveFailedPort(h)) return true;
  SetLinkFailure(h, LinkFailure::kPortGone);
  return false;
}

// Copies up to max values, high byte first, from data[from] of a reply; a
// value whose low byte lies past the reply's end gets 0 there.
int CopyValues(const MessageBuffer* r, size_t from, int n, int max, uint16_t* values) {
  n = std::clamp(n, 0, max);
  for (int i = 0; i < n; ++i) {
    size_t at = from + 2 * static_cast<size_t>(i);
    uint8_t lo = at + 1 < r->length ? r->data[at + 1] : 0;
    values[i] = static_cast<uint16_t>(r->data[at] << 8 | lo);
  }
  return n;
}

void PutWord(uint8_t*& p, unsigned v) {
  *p++ = static_cast<uint8_t>(v >> 8);
  *p++ = static_cast<uint8_t>(v);
}

// Steps common to the three requests: queue the message with transaction
// number t, wait for the reply carrying t. Null when none came (or b was
// null: the pool was empty).
MessageBuffer* Exchange(LinkHandle* h, MessageBuffer* b, uint8_t t, const char* preset) {
  if (h->net_to_net && h->route.count >= 2) h->route.drops[1] |= 0x8000;
  EncodeRoute(h->route, b->route);
  {
    std::lock_guard<std::mutex> g(h->lock);
    h->framing_mode = FramingMode::kSyMax;
    h->reply_expected = 1;
    h->expected_transaction = t;
  }
  SendMessage(h, b);
  if (preset) SetLinkError(h, "%s", preset);
  MessageBuffer* reply = WaitReply(h, h->reply_timeout);
  std::lock_guard<std::mutex> g(h->lock);
  h->reply_expected = 0;
  return reply;
}

}  // namespace

void EncodeRoute(const LinkRoute& route, uint8_t area[kRouteAreaSize]) {
  size_t i = 0;
  unsigned count = std::min<unsigned>(route.count, 8);
  for (unsigned d = 0; d < count; ++d) {
    uint16_t drop = route.drops[d];
    uint8_t high = static_cast<uint8_t>(HexDigit(drop >> 4));
    if (drop & 0x8000) high |= 0x80;
    area[i++] = high;
    area[i++] = static_cast<uint8_t>(HexDigit(drop));
  }
  area[i++] = 0xFF;
  area[i++] = 0xFF;
}

bool RouteAreaValid(const uint8_t area[kRouteAreaSize]) {
  size_t i = 0;
  while (i + 1 < kRouteAreaSize && area[i] != 0xFF) {
    if (!IsHexDigit(area[i]) || area[i + 1] == 0xFF || !IsHexDigit(area[i + 1])) return false;
    i += 2;
  }
  return i < kRouteAreaSize && area[i] == 0xFF;
}

bool MakeNetToNetRoute(const LinkRoute& setup, LinkRoute* out) {
  if (setup.count > 7) return false;
  LinkRoute r;
  if (setup.count > 0) {
    uint16_t first = setup.drops[0];
    r.drops[0] = static_cast<uint16_t>(first < 100 ? first + 100 : first - 100);
    r.count = static_cast<uint16_t>(setup.count + 1);
    for (unsigned i = 0; i < setup.count; ++i) r.drops[i + 1] = setup.drops[i];
  }
  *out = r;
  return true;
}

int SyMaxRead(LinkHandle* h, int first, int count, uint16_t* values) {
  if (count == 0 || !LinkValid(h)) return 0;
  if (!Revived(h)) return 0;
  DiscardReplies(h);
  MessageBuffer* b = TakeFromPool();
  if (!b) return BufferShortage(h);

  uint8_t t = NextTransaction(h);
  unsigned addr = static_cast<unsigned>(first - 1) * 2;
  uint8_t* p = b->data;
  if (h->priority) {
    *p++ = kOpReadExtended;
    *p++ = t;
    *p++ = 0;
    *p++ = 0;
    *p++ = 0;
  } else {
    *p++ = kOpRead;
    *p++ = t;
  }
  PutWord(p, addr);
  *p++ = 0;
  *p++ = static_cast<uint8_t>(count - 1);
  b->length = static_cast<uint16_t>(p - b->data);

  MessageBuffer* r = Exchange(h, b, t, "Read reply timeout");
  if (!r) {
    NoReply(h);
    return 0;
  }
  int result = 0;
  if (!RouteAreaValid(r->route)) {
    SetLinkError(h, "Bad Reply Route");
  } else if (r->data[1] != t) {
    SetLinkError(h, "Bad transnum on reply");
  } else {
    switch (r->data[0]) {
      // Every caller takes any nonzero result for the whole read, so a
      // reply with fewer values than asked (a damaged frame that passed
      // the 8-bit checksum) must fail rather than leave values unset.
      case kReplyRead:
        if ((r->length - 4) / 2 < count) SetLinkError(h, "Read reply too short");
        else result = CopyValues(r, 4, count, count, values);
        break;
      case kReplyReadExtended:
        if (r->length >= 5 && r->data[4] != 0)
          SetSyMaxCodeError(h, r->data[4]);
        else if (r->length < 7 || (r->length - 7) / 2 < count)
          SetLinkError(h, "Read reply too short");
        else
          result = CopyValues(r, 7, count, count, values);
        break;
      case kReplyError:
        SetSyMaxCodeError(h, r->length > 2 ? r->data[2] : 0);
        break;
      default:
        SetLinkError(h, "Can't deal with Reply Opcode 0x%02X.", r->data[0]);
        break;
    }
  }
  return Checked(h, r, result);
}

int SyMaxWrite(LinkHandle* h, int first, int count, const uint16_t* values) {
  if (count == 0 || !LinkValid(h)) return 0;
  if (!Revived(h)) return 0;
  DiscardReplies(h);
  MessageBuffer* b = TakeFromPool();
  if (!b) return BufferShortage(h);

  uint8_t t = NextTransaction(h);
  unsigned addr = static_cast<unsigned>(first - 1) * 2;
  uint8_t* p = b->data;
  if (h->priority) {
    *p++ = kOpWriteExtended;
    *p++ = t;
    *p++ = 0;
  } else {
    *p++ = kOpWrite;
    *p++ = t;
  }
  PutWord(p, addr);
  for (int i = 0; i < count; ++i) PutWord(p, values[i]);
  if (!h->priority) {
    *p++ = 0xFF;
    *p++ = 0xFF;
  }
  b->length = static_cast<uint16_t>(p - b->data);

  MessageBuffer* r = Exchange(h, b, t, nullptr);
  if (!r) {
    // An operator's abort keeps its own text.
    if (!NoReply(h) && !h->idle_aborted) SetLinkError(h, "Write reply timeout");
    return 0;
  }
  int result = 0;
  if (!RouteAreaValid(r->route) || r->data[1] != t) {
    SetLinkError(h, "Write reply invalid");
  } else {
    switch (r->data[0]) {
      case kReplyWrite:
        result = count;
        break;
      case kReplyWriteExtended:
        if (r->length < 5)
          SetLinkError(h, "Write reply invalid");
        else if (r->data[4] != 0)
          SetSyMaxCodeError(h, r->data[4]);
        else
          result = count;
        break;
      case kReplyError:
        SetSyMaxCodeError(h, r->length > 2 ? r->data[2] : 0);
        break;
      default:
        SetLinkError(h, "Write reply invalid");
        break;
    }
  }
  return Checked(h, r, result);
}

int SyMaxTunnelRead(LinkHandle* h, int first, int count, uint16_t* values) {
  if (count == 0) return 0;
  if (!Revived(h)) return 0;
  DiscardReplies(h);
  MessageBuffer* b = TakeFromPool();
  if (!b) return BufferShortage(h);

  unsigned reg = static_cast<unsigned>(first - 1);
  uint8_t* p = b->data;
  *p++ = kOpTunnel;
  *p++ = kTunnelTransaction;
  *p++ = 0xD5;
  *p++ = 0x00;
  *p++ = 0x04;  // Modbus: read input registers
  PutWord(p, reg);
  PutWord(p, static_cast<unsigned>(count));
  b->length = static_cast<uint16_t>(p - b->data);

  MessageBuffer* r = Exchange(h, b, kTunnelTransaction, nullptr);
  if (!r) {
    if (!NoReply(h) && !h->idle_aborted) SetLinkError(h, "Read reply timeout");
    return 0;
  }
  int result = 0;
  if (!RouteAreaValid(r->route) || r->data[1] != kTunnelTransaction || r->data[0] != kReplyWriteExtended ||
      r->length < 5) {
    SetLinkError(h, "Read reply invalid");
  } else if (r->length >= 6 && !(r->data[4] & 0x80)) {
    result = CopyValues(r, 6, (r->length - 5) / 2, count, values);
    if (result == 0) SetLinkError(h, "Read reply too short");
  } else if (r->data[4] & 0x80) {
    // A Modbus exception from the far side; a reply too short to carry the
    // code shows 0.
    unsigned code = r->length >= 6 ? r->data[5] : 0;
    SetLinkError(h, "Modbus error reply %u %s", code, ModbusExceptionText(code));
    SetLinkFailure(h, LinkFailure::kException, code);
  } else {
    // Five bytes: the only status the reply carries is byte 4.
    SetSyMaxCodeError(h, r->data[4]);
  }
  return Checked(h, r, result);
}
