#include "vantsw/comm/symax/symax_framing.h"

#include <vector>

#include "vantsw/comm/link/crc16.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/trace/link_trace.h"

namespace {

// Transmit states.
enum : uint8_t {
  kTxIdle = 0,
  kTxStart = 1,
  kTxSoh = 2,
  kTxSeq = 3,
  kTxRoute = 4,
  kTxStx = 5,
  kTxData = 6,
  kTxEtx = 7,
  kTxCheckHigh = 8,
  kTxCheckLow = 9,
  kTxAwaitAck = 10,
};

// Receive states.
enum : uint8_t {
  kRxIdle = 0,
  kRxSeq = 1,
  kRxRoute = 2,
  kRxData = 3,
  kRxCheckHigh = 4,
  kRxCheckLow = 5,
};

constexpr int kEnquiries = 32;
constexpr int kFillsPerEnquiry = 10;
constexpr int kRetries = 8;
constexpr uint16_t kRouteRoom = 16;

bool CrcMode(const LinkHandle& h) { return h.tx_flags & kTxCrc; }

uint16_t CheckStart(const LinkHandle& h) { return CrcMode(h) ? 0xFFFF : 0; }

// The checksum is the two's complement of the byte sum, kept as a running
// difference; the CRC is the Modbus one.
uint16_t CheckAdd(const LinkHandle& h, uint16_t check, uint8_t byte) {
  return CrcMode(h) ? Crc16Step(check, byte) : static_cast<uint16_t>(check - byte);
}

void DropMessageBeingSent(LinkHandle& h) {
  PutToPool(h.tx_msg);
  h.tx_msg = nullptr;
  h.tx_state = kTxIdle;
}

int FrameStates(LinkHandle& h) {
  for (;;) {
    switch (h.tx_state) {
      case kTxIdle:
        h.tx_msg = h.send_queue.Take();
        if (!h.tx_msg) return kNoByte;
        h.retry_count = kRetries;
        h.tx_state = kTxStart;
        continue;
      case kTxStart:
        h.tx_check = CheckStart(h);
        h.tx_state = kTxSoh;
        h.tx_flags |= kTxInControl;
        return kDLE;
      case kTxSoh:
        h.tx_state = kTxSeq;
        return kSOH;
      case kTxSeq:
        h.tx_cursor = h.tx_msg->route;
        h.tx_check = CheckAdd(h, h.tx_check, h.seq_char);
        h.tx_state = kTxRoute;
        return h.seq_char;
      case kTxRoute: {
        // A route area always ends in 0xFF; the bound only guards a damaged one.
        uint8_t c = h.tx_cursor < h.tx_msg->route + kRouteAreaSize ? *h.tx_cursor++ : 0xFF;
        if (c == 0xFF) {
          h.tx_check = CheckAdd(h, h.tx_check, kDLE);
          h.tx_state = kTxStx;
          h.tx_flags |= kTxInControl;
          return kDLE;
        }
        h.tx_check = CheckAdd(h, h.tx_check, c);
        return c;
      }
      case kTxStx:
        h.tx_cursor = h.tx_msg->data;
        h.tx_count = h.tx_msg->length <= kDataAreaSize ? h.tx_msg->length : kDataAreaSize;
        h.tx_check = CheckAdd(h, h.tx_check, kSTX);
        h.tx_state = kTxData;
        return kSTX;
      case kTxData: {
        if (h.tx_count == 0) {
          h.tx_check = CheckAdd(h, h.tx_check, kDLE);
          h.tx_state = kTxEtx;
          h.tx_flags |= kTxInControl;
          return kDLE;
        }
        uint8_t c = *h.tx_cursor++;
        --h.tx_count;
        if (c == kDLE) {
          // The doubled DLE counts twice in the check.
          h.tx_flags |= kTxSecondDle;
          h.tx_check = CheckAdd(h, h.tx_check, kDLE);
        }
        h.tx_check = CheckAdd(h, h.tx_check, c);
        return c;
      }
      case kTxEtx:
        h.tx_check = CheckAdd(h, h.tx_check, kETX);
        h.tx_state = CrcMode(h) ? kTxCheckHigh : kTxCheckLow;
        h.tx_flags |= kTxInControl;
        return kETX;
      case kTxCheckHigh:
        h.tx_flags |= kTxInControl;
        h.tx_state = kTxCheckLow;
        return h.tx_check >> 8;
      case kTxCheckLow:
        h.enq_count = kEnquiries;
        h.wait_count = kFillsPerEnquiry;
        h.tx_state = kTxAwaitAck;
        return h.tx_check & 0xFF;
      case kTxAwaitAck:
        // Fill bytes keep the line busy and are the clock of the enquiries.
        if (h.wait_count > 0) {
          --h.wait_count;
          return kFill;
        }
        if (h.enq_count > 0) {
          --h.enq_count;
          h.tx_flags |= kTxEnqDue;
          h.wait_count = kFillsPerEnquiry;
          return kDLE;
        }
        DropMessageBeingSent(h);  // nobody answers: give the frame up
        continue;
      default:
        DropMessageBeingSent(h);
        continue;
    }
  }
}

// ---- receiver ----

void ReceiveError(LinkHandle& h) {
  h.ack_char = kNAK;
  h.tx_flags |= kTxAckRequested;
  PutToPool(h.rx_msg);
  h.rx_msg = nullptr;
  h.rx_state = kRxIdle;
  StartTransmitter(h);
}

void Acknowledged(LinkHandle& h, uint8_t byte);

void NegativeAcknowledged(LinkHandle& h) {
  // A NAK while the frame is still going out answers an earlier sending or
  // enquiry that came late (a busy far end): acting on it would cut the
  // frame short and spend a retry on nothing.
  if (h.tx_state != kTxAwaitAck) return;
  if (h.retry_count > 0) {
    --h.retry_count;
    h.tx_state = kTxStart;  // send the frame again, same sequence character
  } else {
    DropMessageBeingSent(h);
  }
  StartTransmitter(h);
}

void Acknowledged(LinkHandle& h, uint8_t byte) {
  if (h.tx_state != kTxAwaitAck) return;
  if (byte != h.seq_char) {
    NegativeAcknowledged(h);
    return;
  }
  DropMessageBeingSent(h);
  h.seq_char = h.seq_char == kDC1 ? kDC2 : kDC1;
  StartTransmitter(h);
}

void FrameDone(LinkHandle& h) {
  MessageBuffer* b = h.rx_msg;
  h.rx_msg = nullptr;
  b->length = static_cast<uint16_t>(kDataAreaSize - h.rx_room);
  // Only a reply to the request being waited for reaches the caller; an old
  // duplicate is acknowledged all the same so that the peer stops sending it.
  if (b->length >= 2 && b->data[1] == h.expected_transaction)
    QueueReply(h, b);
  else
    PutToPool(b);
  h.ack_char = h.rx_seq;
  h.tx_flags |= kTxAckRequested;
  h.rx_state = kRxIdle;
  StartTransmitter(h);
}

void ReceiveStates(LinkHandle& h, uint8_t byte, bool after_dle) {
  switch (h.rx_state) {
    case kRxIdle:
      if (!(after_dle && byte == kSOH)) return;  // fill bytes and noise
      h.rx_msg = TakeFromPool();
      if (!h.rx_msg) {
        h.tx_flags |= kTxBusyRequested;
        StartTransmitter(h);
        return;
      }
      h.rx_check = CheckStart(h);
      h.rx_state = kRxSeq;
      return;
    case kRxSeq:
      if (after_dle || (byte != kDC1 && byte != kDC2)) return ReceiveError(h);
      h.rx_seq = byte;
      h.rx_check = CheckAdd(h, h.rx_check, byte);
      h.rx_cursor = h.rx_msg->route;
      h.rx_room = kRouteRoom;
      h.rx_state = kRxRoute;
      return;
    case kRxRoute:
      if (after_dle) {
        if (byte != kSTX) return ReceiveError(h);
        h.rx_check = CheckAdd(h, h.rx_check, kDLE);
        h.rx_check = CheckAdd(h, h.rx_check, kSTX);
        *h.rx_cursor++ = 0xFF;
        *h.rx_cursor++ = 0xFF;
        h.rx_cursor = h.rx_msg->data;
        h.rx_room = kDataAreaSize;
        h.rx_state = kRxData;
        return;
      }
      if (h.rx_room == 0) return ReceiveError(h);
      *h.rx_cursor++ = byte;
      --h.rx_room;
      h.rx_check = CheckAdd(h, h.rx_check, byte);
      return;
    case kRxData:
      if (after_dle && byte == kETX) {
        h.rx_check = CheckAdd(h, h.rx_check, kDLE);
        h.rx_check = CheckAdd(h, h.rx_check, kETX);
        h.rx_state = CrcMode(h) ? kRxCheckHigh : kRxCheckLow;
        h.rx_flags |= kRxCheckByte;
        return;
      }
      if (h.rx_room == 0) return ReceiveError(h);
      if (after_dle) {
        if (byte != kDLE) return ReceiveError(h);
        h.rx_check = CheckAdd(h, h.rx_check, kDLE);
      }
      h.rx_check = CheckAdd(h, h.rx_check, byte);
      *h.rx_cursor++ = byte;
      --h.rx_room;
      return;
    case kRxCheckHigh:
      if (byte != (h.rx_check >> 8)) return ReceiveError(h);
      h.rx_flags |= kRxCheckByte;
      h.rx_state = kRxCheckLow;
      return;
    case kRxCheckLow:
      if (byte != (h.rx_check & 0xFF)) return ReceiveError(h);
      FrameDone(h);
      return;
    default:
      ReceiveError(h);
      return;
  }
}

int TransmitChar(LinkHandle& h) {
  // Nothing may come between a DLE and its partner, or between ETX and the
  // check: control sequences wait for the next gap.
  if (h.tx_flags & kTxInControl) {
    h.tx_flags &= ~kTxInControl;
    return FrameStates(h);
  }
  if (h.tx_flags & kTxEnqDue) {
    h.tx_flags &= ~kTxEnqDue;
    return kENQ;
  }
  if (h.tx_flags & kTxSecondDle) {
    h.tx_flags &= ~kTxSecondDle;
    return kDLE;
  }
  if (h.tx_flags & kTxAckCharDue) {
    h.tx_flags &= ~kTxAckCharDue;
    return h.ack_char;
  }
  if (h.tx_flags & kTxSynDue) {
    h.tx_flags &= ~kTxSynDue;
    return kSYN;
  }
  if (h.tx_flags & kTxAckRequested) {
    h.tx_flags = (h.tx_flags & ~kTxAckRequested) | kTxAckCharDue;
    return kDLE;
  }
  if (h.tx_flags & kTxBusyRequested) {
    h.tx_flags = (h.tx_flags & ~kTxBusyRequested) | kTxSynDue;
    return kDLE;
  }
  return FrameStates(h);
}

void ReceiveChar(LinkHandle& h, uint8_t byte) {
  if (h.rx_flags & kRxAfterDle) {
    h.rx_flags &= ~kRxAfterDle;
    switch (byte) {
      case kSOH:
        // A new frame start drops whatever frame was in progress.
        if (h.rx_state != kRxIdle) {
          PutToPool(h.rx_msg);
          h.rx_msg = nullptr;
          h.rx_state = kRxIdle;
        }
        ReceiveStates(h, byte, true);
        return;
      case kENQ:
        h.tx_flags |= kTxAckRequested;  // repeat the last acknowledgement
        StartTransmitter(h);
        return;
      case kDC1:
      case kDC2:
        Acknowledged(h, byte);
        return;
      case kNAK:
        NegativeAcknowledged(h);
        return;
      case kSYN:
        // Busy: while waiting this becomes a retransmission (the byte never
        // equals the sequence character) with the retries restored.
        h.retry_count = kRetries;
        Acknowledged(h, byte);
        return;
      default:
        ReceiveStates(h, byte, true);
        return;
    }
  }
  if (h.rx_flags & kRxCheckByte) {
    h.rx_flags &= ~kRxCheckByte;
    ReceiveStates(h, byte, false);
    return;
  }
  if (byte == kDLE) {
    h.rx_flags |= kRxAfterDle;
    return;
  }
  ReceiveStates(h, byte, false);
}

// ---- link trace ----
//
// The machines above stay as they are; these wrappers watch what they do
// to each byte and gather whole frames for the trace. Frame lines hold the
// bytes from DLE SOH to the last check byte, doubled DLEs included;
// acknowledgements, NAK, busy and enquiries (DLE and one character, no
// check) get lines of their own; fill bytes between frames are left out.

struct SyMaxTrace : LinkDriverState {
  std::vector<uint8_t> rx;  // a received frame in progress, from DLE SOH
  std::vector<uint8_t> tx;  // the frame being sent
  // Lines of what the receiver sent at once (an acknowledgement, a NAK),
  // held until the frame that caused them has its own line.
  std::vector<std::pair<std::vector<uint8_t>, TraceCheck>> held;
};

// Set while a received byte is handled on this thread.
thread_local bool t_in_receive = false;

SyMaxTrace& TraceOf(LinkHandle& h) {
  // Kept with the handle (the machines run under its lock), so that it goes
  // with the link and a new link starts with nothing half gathered.
  if (!h.trace_state) h.trace_state = std::make_unique<SyMaxTrace>();
  return static_cast<SyMaxTrace&>(*h.trace_state);
}

void TraceSent(SyMaxTrace& t, std::vector<uint8_t> bytes, TraceCheck check) {
  if (t_in_receive) {
    t.held.emplace_back(std::move(bytes), check);
    return;
  }
  TraceFrame(kLinkSyMax, TraceDirection::kSent, bytes.data(), bytes.size(), check);
}

void TraceControl(TraceDirection direction, uint8_t second) {
  const uint8_t bytes[2] = {kDLE, second};
  TraceFrame(kLinkSyMax, direction, bytes, 2, TraceCheck::kNone);
}

int TracedTransmitChar(LinkHandle& h) {
  SyMaxTrace& t = TraceOf(h);
  const uint8_t state = h.tx_state;
  const uint32_t flags = h.tx_flags;
  const int c = TransmitChar(h);
  if (c == kNoByte) return c;
  const uint8_t byte = static_cast<uint8_t>(c);
  // The same order of precedence as TransmitChar.
  if (!(flags & kTxInControl)) {
    if (flags & kTxEnqDue) return TraceSent(t, {kDLE, byte}, TraceCheck::kNone), c;
    if (flags & kTxSecondDle) return t.tx.push_back(byte), c;
    if (flags & kTxAckCharDue) return TraceSent(t, {kDLE, byte}, TraceCheck::kNone), c;
    if (flags & kTxSynDue) return TraceSent(t, {kDLE, byte}, TraceCheck::kNone), c;
    if (flags & (kTxAckRequested | kTxBusyRequested)) return c;  // first half of a control sequence
  }
  if (h.tx_state == kTxSoh) {
    t.tx.assign(1, byte);  // the DLE of DLE SOH, first or repeated sending
  } else if (state == kTxCheckLow && h.tx_state == kTxAwaitAck) {
    t.tx.push_back(byte);
    TraceSent(t, std::move(t.tx), TraceCheck::kGood);
    t.tx.clear();
  } else if (state >= kTxSoh && state <= kTxCheckHigh && !t.tx.empty()) {
    t.tx.push_back(byte);
  }
  return c;
}

void TraceReceived(SyMaxTrace& t, LinkHandle& h, uint8_t byte, bool after_dle, bool in_frame);

void TracedReceiveChar(LinkHandle& h, uint8_t byte) {
  SyMaxTrace& t = TraceOf(h);
  const bool after_dle = h.rx_flags & kRxAfterDle;
  const bool escape = byte == kDLE && !after_dle && !(h.rx_flags & kRxCheckByte);
  const bool in_frame = h.rx_state != kRxIdle;
  t_in_receive = true;
  ReceiveChar(h, byte);
  t_in_receive = false;
  if (!escape) TraceReceived(t, h, byte, after_dle, in_frame);  // an escape waits for its partner
  for (auto& [bytes, check] : t.held) TraceFrame(kLinkSyMax, TraceDirection::kSent, bytes.data(), bytes.size(), check);
  t.held.clear();
}

// in_frame: the receiver was inside a frame before this byte. Only then
// does the byte belong to the frame being gathered; whatever else is
// gathered is left from a handle freed at the same address.
void TraceReceived(SyMaxTrace& t, LinkHandle& h, uint8_t byte, bool after_dle, bool in_frame) {
  if (!in_frame) t.rx.clear();
  if (after_dle) {
    switch (byte) {
      case kSOH:
        // A frame cut short by the start of the next one.
        if (!t.rx.empty()) TraceFrame(kLinkSyMax, TraceDirection::kReceived, t.rx.data(), t.rx.size(), false);
        t.rx = {kDLE, kSOH};
        // No buffer free: the module is told busy and will repeat the frame.
        if (h.rx_state == kRxIdle) t.rx.clear();
        return;
      case kENQ:
      case kDC1:
      case kDC2:
      case kNAK:
      case kSYN:
        TraceControl(TraceDirection::kReceived, byte);
        return;
      default:
        if (t.rx.empty()) return;
        t.rx.push_back(kDLE);
        break;
    }
  }
  if (t.rx.empty()) return;  // noise and fill bytes between frames
  t.rx.push_back(byte);
  if (h.rx_state == kRxIdle) {
    // The frame ended: acknowledged when good, answered with NAK when not.
    TraceFrame(kLinkSyMax, TraceDirection::kReceived, t.rx.data(), t.rx.size(), h.ack_char != kNAK);
    t.rx.clear();
  }
}

}  // namespace

int SyMaxTransmitChar(LinkHandle& h) {
  if (LinkTraceOn()) return TracedTransmitChar(h);
  return TransmitChar(h);
}

void SyMaxReceiveChar(LinkHandle& h, uint8_t byte) {
  if (LinkTraceOn()) return TracedReceiveChar(h, byte);
  ReceiveChar(h, byte);
}
