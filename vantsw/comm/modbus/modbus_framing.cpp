#include "vantsw/comm/modbus/modbus_framing.h"

#include <cstring>
#include <string>
#include <vector>

#include "vantsw/comm/link/crc16.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/modbus/modbus_request.h"
#include "vantsw/comm/trace/link_trace.h"

namespace {

// Receive states.
enum : uint8_t {
  kRxIdle = 0,
  kRxRtuFrame = 8,
  kRxAsciiFrame = 9,
  // RTU: the frame boundaries are lost (garbage, a damaged or overlong
  // frame, bytes after a complete frame); only silence ends this.
  kRxRtuUntilSilence = 10,
  // RTU: one byte, then silence. It may be a stray byte (an RS-485
  // transceiver turning round) or the address of a reply its sender
  // paused after; the next byte tells which (RtuReceiveChar).
  kRxRtuLoneByte = 11,
};

// Transmit states.
enum : uint8_t {
  kTxIdle = 0,
  kTxRtuData = 11,
  kTxAsciiDigits = 12,
  kTxRtuCrcHigh = 13,
  kTxAsciiLrcLow = 15,
  kTxAsciiCr = 16,
  kTxAsciiLf = 17,
};

// The trace sees frames whole: a sent frame is written out when it starts,
// a received one when it ends (its bytes as the receiver stored them).
void TraceRtu(TraceDirection direction, uint8_t address, const uint8_t* rest, size_t n, bool good) {
  std::vector<uint8_t> frame{address};
  frame.insert(frame.end(), rest, rest + n);
  if (direction == TraceDirection::kSent) {
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
  }
  TraceFrame(kLinkModbusRtu, direction, frame.data(), frame.size(), good);
}

// ASCII frames are traced as their characters; a received frame is shown
// re-encoded from the bytes it decoded to (with its LRC), colon to line end.
void TraceAscii(TraceDirection direction, const uint8_t* bytes, size_t n, bool add_lrc, bool good) {
  std::string text = ":";
  auto hex = [&](uint8_t b) {
    text += "0123456789ABCDEF"[b >> 4];
    text += "0123456789ABCDEF"[b & 0xF];
  };
  for (size_t i = 0; i < n; ++i) hex(bytes[i]);
  if (add_lrc) hex(ModbusLrc(bytes, n));
  text += "\r\n";
  TraceFrame(kLinkModbusAscii, direction, reinterpret_cast<const uint8_t*>(text.data()), text.size(), good);
}

void DropFrame(LinkHandle& h) {
  PutToPool(h.rx_msg);
  h.rx_msg = nullptr;
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

// Upper-case hexadecimal only: a lower-case digit reads as 0, so the frame
// fails its LRC, as the slaves we talk to never send one.
uint8_t DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return 0;
}

size_t RtuReceived(const LinkHandle& h) { return kDataAreaSize - h.rx_room; }

bool IsReplyFunction(uint8_t byte) {
  const uint8_t function = byte & static_cast<uint8_t>(~kModbusExceptionBit);
  return function == kModbusReadHolding || function == kModbusReadInput || function == kModbusWriteMultiple ||
         function == kModbusWriteFileRecord;
}

// The address byte of a frame, into the frame's buffer (rx_msg).
void StartRtuFrame(LinkHandle& h, uint8_t address) {
  h.rx_check = Crc16Step(0xFFFF, address);
  h.rx_seq = address;
  h.rx_cursor = h.rx_msg->data;
  h.rx_room = kDataAreaSize;
}

void QueueRtuFrame(LinkHandle& h, size_t pdu_length) {
  if (LinkTraceOn()) TraceRtu(TraceDirection::kReceived, h.rx_seq, h.rx_msg->data, pdu_length + 2, true);
  h.rx_msg->length = static_cast<uint16_t>(pdu_length);
  h.rx_msg->route[0] = h.rx_seq;
  QueueReply(h, h.rx_msg);
  h.rx_msg = nullptr;
}

}  // namespace

uint8_t ModbusLrc(const uint8_t* data, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return static_cast<uint8_t>(-sum);
}

int RtuTransmitChar(LinkHandle& h) {
  switch (h.tx_state) {
    case kTxIdle: {
      MessageBuffer* m = h.send_queue.Take();
      if (!m) return kNoByte;
      h.tx_msg = m;
      h.tx_cursor = m->data;
      h.tx_count = m->length;
      h.tx_check = Crc16Step(0xFFFF, m->route[0]);
      h.tx_state = kTxRtuData;
      if (LinkTraceOn()) TraceRtu(TraceDirection::kSent, m->route[0], m->data, m->length, true);
      return m->route[0];
    }
    case kTxRtuData:
      if (h.tx_count > 0) {
        --h.tx_count;
        const uint8_t b = *h.tx_cursor++;
        h.tx_check = Crc16Step(h.tx_check, b);
        return b;
      }
      h.tx_state = kTxRtuCrcHigh;
      return h.tx_check & 0xFF;
    case kTxRtuCrcHigh:
      PutToPool(h.tx_msg);
      h.tx_msg = nullptr;
      h.tx_state = kTxIdle;
      return h.tx_check >> 8;
    default:
      h.tx_state = kTxIdle;
      return kNoByte;
  }
}

void RtuReceiveChar(LinkHandle& h, uint8_t byte) {
  switch (h.rx_state) {
    case kRxIdle:
      // Frames begin only while a request waits; stray traffic in between
      // is skipped up to the next silence.
      if (!TakingReplies(h) || !(h.rx_msg = TakeFromPool())) {
        h.rx_state = kRxRtuUntilSilence;
        return;
      }
      StartRtuFrame(h, byte);
      h.rx_state = kRxRtuFrame;
      return;
    case kRxRtuLoneByte:
      // A reply's function code goes on with the frame; our own address,
      // or anything else, starts a new one and the lone byte was stray. An
      // address that is also a function code counts as an address: the
      // reply that follows a stray byte must not be lost.
      h.rx_state = kRxRtuFrame;
      if (byte == static_cast<uint8_t>(h.route.count) || !IsReplyFunction(byte)) {
        StartRtuFrame(h, byte);
        return;
      }
      [[fallthrough]];
    case kRxRtuFrame: {
      if (h.rx_room == 0) {
        // Longer than any reply: the wait ends now instead of by timeout.
        DropFrame(h);
        EndReplyWait(h);
        h.rx_state = kRxRtuUntilSilence;
        return;
      }
      *h.rx_cursor++ = byte;
      --h.rx_room;
      h.rx_check = Crc16Step(h.rx_check, byte);
      // The function code says how long the reply is: the frame ends with
      // its last CRC byte, not a silence later.
      const size_t n = RtuReceived(h);
      const int pdu = ModbusPduLengthFromHeader(h.rx_msg->data, n);
      if (pdu > 0 && n == static_cast<size_t>(pdu) + 2) {
        if (h.rx_check == 0) {
          QueueRtuFrame(h, static_cast<size_t>(pdu));
        } else {
          if (LinkTraceOn()) TraceRtu(TraceDirection::kReceived, h.rx_seq, h.rx_msg->data, n, false);
          DropFrame(h);
        }
        // Whatever follows without a silence belongs to no frame of ours.
        h.rx_state = kRxRtuUntilSilence;
      }
      return;
    }
    default:
      return;  // until silence
  }
}

// A reply whose function code gives its length, still short of it: a gap
// inside it is the sender's (a loaded device, a USB adapter's latency), not
// the end of the frame, so the frame goes on -- for any address, so that a
// slave answering with the wrong one is named as such. Silence still ends a
// frame that cannot be one of our replies, and one whose bytes so far close
// with a good CRC: a short reply, which the request then refuses by its
// size.
bool RtuReplyUnderWay(const LinkHandle& h) {
  const size_t n = RtuReceived(h);
  if (n == 0 || h.rx_check == 0 || !IsReplyFunction(h.rx_msg->data[0])) return false;
  const int pdu = ModbusPduLengthFromHeader(h.rx_msg->data, n);
  return pdu == 0 || (pdu > 0 && n < static_cast<size_t>(pdu) + 2);
}

void RtuSilence(LinkHandle& h) {
  if (h.rx_state == kRxRtuFrame && h.rx_msg && RtuReceived(h) == 0) {
    h.rx_state = kRxRtuLoneByte;
    return;
  }
  if (h.rx_state == kRxRtuLoneByte) return;  // no bytes since: no silence of its own
  if (h.rx_state == kRxRtuFrame && h.rx_msg && RtuReplyUnderWay(h)) return;
  if (h.rx_state == kRxRtuFrame && h.rx_msg) {
    // Only a frame whose length the function code does not give (or a
    // short one) is still open here.
    const size_t n = RtuReceived(h);
    if (n > 2 && h.rx_check == 0) {
      QueueRtuFrame(h, n - 2);
    } else {
      if (LinkTraceOn()) TraceRtu(TraceDirection::kReceived, h.rx_seq, h.rx_msg->data, n, false);
      DropFrame(h);
    }
  }
  h.rx_state = kRxIdle;
}

int AsciiTransmitChar(LinkHandle& h) {
  // The frame's bytes are the address (route[0]) and the PDU; tx_count
  // counts hexadecimal digits still to send.
  auto frame_byte = [&](size_t i) { return i == 0 ? h.tx_msg->route[0] : h.tx_msg->data[i - 1]; };
  switch (h.tx_state) {
    case kTxIdle: {
      MessageBuffer* m = h.send_queue.Take();
      if (!m) return kNoByte;
      h.tx_msg = m;
      h.tx_count = static_cast<uint16_t>(2 * (m->length + 1));
      h.tx_check = 0;
      h.tx_state = kTxAsciiDigits;
      if (LinkTraceOn()) {
        std::vector<uint8_t> frame{m->route[0]};
        frame.insert(frame.end(), m->data, m->data + m->length);
        TraceAscii(TraceDirection::kSent, frame.data(), frame.size(), true, true);
      }
      return ':';
    }
    case kTxAsciiDigits: {
      const size_t total = 2 * (h.tx_msg->length + 1u);
      if (h.tx_count == 0) {
        PutToPool(h.tx_msg);
        h.tx_msg = nullptr;
        h.tx_check = static_cast<uint8_t>(-static_cast<uint8_t>(h.tx_check));
        h.tx_state = kTxAsciiLrcLow;
        return HexDigit(h.tx_check >> 4);
      }
      const size_t digit = total - h.tx_count--;
      const uint8_t b = frame_byte(digit / 2);
      if (digit % 2 == 0) {
        h.tx_check = static_cast<uint8_t>(h.tx_check + b);
        return HexDigit(b >> 4);
      }
      return HexDigit(b);
    }
    case kTxAsciiLrcLow:
      h.tx_state = kTxAsciiCr;
      return HexDigit(h.tx_check);
    case kTxAsciiCr:
      h.tx_state = kTxAsciiLf;
      return '\r';
    case kTxAsciiLf:
      h.tx_state = kTxIdle;
      return '\n';
    default:
      h.tx_state = kTxIdle;
      return kNoByte;
  }
}

void AsciiReceiveChar(LinkHandle& h, uint8_t byte) {
  // Bit 7 is cleared inside a frame only: outside one, a byte with it set
  // is noise (0xBA is no colon), and taking it for the start of a frame
  // would let the next control character end the wait as if a damaged
  // reply had come.
  if (h.rx_state == kRxAsciiFrame) byte &= 0x7F;
  // A colon always starts a frame, also inside one: what came before it was
  // a frame cut short, and waiting for its end would lose this one too.
  if (byte == ':' && h.rx_state == kRxAsciiFrame) {
    DropFrame(h);
    h.rx_state = kRxIdle;
  }
  if (h.rx_state != kRxAsciiFrame) {
    if (byte != ':' || !TakingReplies(h) || !(h.rx_msg = TakeFromPool())) return;
    // The address goes into the data area with the PDU and moves out when
    // the frame is complete; rx_room counts hexadecimal digits.
    h.rx_cursor = h.rx_msg->data;
    h.rx_room = 2 * kDataAreaSize;
    h.rx_check = 0;
    h.rx_state = kRxAsciiFrame;
    return;
  }
  if (byte >= 0x20 && h.rx_room > 0) {
    const uint8_t v = DigitValue(byte);
    if (h.rx_room % 2 == 0) {
      *h.rx_cursor = static_cast<uint8_t>(v << 4);
    } else {
      *h.rx_cursor |= v;
      h.rx_check = static_cast<uint8_t>(h.rx_check + *h.rx_cursor);
      ++h.rx_cursor;
    }
    --h.rx_room;
    return;
  }
  // A control character ends the frame; so does a digit with no room left,
  // which makes it overlong.
  const size_t digits = 2 * kDataAreaSize - h.rx_room;
  const size_t n = digits / 2;
  const bool ended = byte < 0x20;
  if (LinkTraceOn()) {
    const bool good = ended && n > 2 && digits % 2 == 0 && (h.rx_check & 0xFF) == 0;
    TraceAscii(TraceDirection::kReceived, h.rx_msg->data, n, false, good);
  }
  if (ended && n > 2 && digits % 2 == 0) {
    if ((h.rx_check & 0xFF) == 0) {
      MessageBuffer* m = h.rx_msg;
      m->route[0] = m->data[0];
      m->length = static_cast<uint16_t>(n - 2);
      std::memmove(m->data, m->data + 1, m->length);
      QueueReply(h, m);
      h.rx_msg = nullptr;
    } else {
      DropFrame(h);
    }
  } else {
    DropFrame(h);
    EndReplyWait(h);
  }
  h.rx_state = kRxIdle;
}

void RtuRequestStart(LinkHandle& h) {
  ModbusDropPartialFrame(h);
  h.rx_state = kRxIdle;
}

void ModbusDropPartialFrame(LinkHandle& h) {
  if ((h.rx_state == kRxRtuFrame || h.rx_state == kRxRtuLoneByte || h.rx_state == kRxAsciiFrame) && h.rx_msg) {
    DropFrame(h);
    h.rx_state = kRxIdle;
  }
}
