#include "vantsw/comm/gateway/gateway_framing.h"

#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/trace/link_trace.h"

namespace {

// Receive states: waiting for the first byte of a line, or inside one (with
// a buffer in rx_msg, or without, skipping).
constexpr uint8_t kLineStart = 0, kInLine = 6;
// Transmit states: between messages, or sending one.
constexpr uint8_t kTxIdle = 0, kTxSending = 11;

constexpr uint8_t kLineFeed = 0x0A;
// Receive flag: the line being skipped was cut at the buffer's end (its
// rest may still be on its way), not one that began while no reply was
// taken.
constexpr uint8_t kRxLineCut = 0x04;

// The LF that follows a gateway's CR would otherwise arrive as a line of
// its own and be taken as the reply to the next command.
bool LoneLineFeed(const MessageBuffer* b) { return b->length == 1 && b->data[0] == kLineFeed; }

void EndLine(LinkHandle& h) {
  MessageBuffer* b = h.rx_msg;
  h.rx_msg = nullptr;
  h.rx_cursor = nullptr;
  b->length = static_cast<uint16_t>(kDataAreaSize - h.rx_room);
  // Gateway lines carry no check of their own.
  if (LinkTraceOn()) TraceFrame(kLinkGateway, TraceDirection::kReceived, b->data, b->length, TraceCheck::kNone);
  if (LoneLineFeed(b))
    PutToPool(b);
  else
    QueueReply(h, b);
}

}  // namespace

int GatewayTransmitChar(LinkHandle& h) {
  for (;;) {
    if (h.tx_state == kTxSending) {
      if (h.tx_count > 0) {
        --h.tx_count;
        return *h.tx_cursor++;
      }
      PutToPool(h.tx_msg);
      h.tx_msg = nullptr;
      h.tx_state = kTxIdle;
      continue;
    }
    if (h.tx_state != kTxIdle) {
      // A state left over from another framing: drop what it was sending.
      PutToPool(h.tx_msg);
      h.tx_msg = nullptr;
      h.tx_state = kTxIdle;
    }
    MessageBuffer* m = h.send_queue.Take();
    if (!m) return kNoByte;
    h.tx_msg = m;
    h.tx_cursor = m->data;
    h.tx_count = m->length <= kDataAreaSize ? m->length : kDataAreaSize;
    h.tx_state = kTxSending;
    if (LinkTraceOn()) TraceFrame(kLinkGateway, TraceDirection::kSent, m->data, h.tx_count, TraceCheck::kNone);
  }
}

void GatewayReceiveChar(LinkHandle& h, uint8_t byte) {
  byte &= 0x7F;
  if (h.rx_state != kInLine) {
    // A line starts. Without a request waiting (or without a free buffer)
    // it is read past and dropped.
    if (h.rx_state != kLineStart) {
      PutToPool(h.rx_msg);  // left over from another framing
    }
    h.rx_msg = TakingReplies(h) ? TakeFromPool() : nullptr;
    h.rx_flags &= static_cast<uint8_t>(~kRxLineCut);
    if (h.rx_msg) {
      h.rx_cursor = h.rx_msg->data;
      h.rx_room = kDataAreaSize;
    }
    h.rx_state = kInLine;
  }
  const bool end = IsLineEnd(byte);
  if (!h.rx_msg) {
    if (end) h.rx_state = kLineStart;
    return;
  }
  if (h.rx_room > 0) {
    *h.rx_cursor++ = byte;
    --h.rx_room;
    if (!end) return;
    EndLine(h);
    h.rx_state = kLineStart;
    return;
  }
  // The line has filled the buffer: it is cut here. A printable byte means
  // the line goes on, and its rest is skipped up to its own end; a control
  // character ends it where it stands.
  EndLine(h);
  h.rx_state = end ? kLineStart : kInLine;
  if (!end) h.rx_flags |= kRxLineCut;
}

void GatewayDropPartialLine(LinkHandle& h) {
  // The rest of a line cut at the buffer's end may still be on its way (a
  // gateway sends at line rate): it stays skipped up to its own end, or it
  // would be taken for the reply to the next command. A line skipped only
  // because it came while no reply was taken is over: the transport threw
  // away what came before the request.
  if (h.rx_state == kInLine && !h.rx_msg && (h.rx_flags & kRxLineCut)) return;
  PutToPool(h.rx_msg);
  h.rx_msg = nullptr;
  h.rx_cursor = nullptr;
  h.rx_state = kLineStart;
  h.rx_flags &= static_cast<uint8_t>(~kRxLineCut);
}
