/*
 * Serial Modbus requests (RTU and ASCII): each public call wraps its arguments in a ModbusRequest
 * and hands it to Exchange. Exchange builds the PDU into a pooled message buffer tagged with the
 * drop, sends it through the serial transport, waits for one reply and checks it. Every failure
 * leaves an error text and a LinkFailure cause on the handle. The return value is the register
 * count on success and 0 otherwise.
 */
#include "vantsw/comm/modbus/modbus_serial.h"
#include "vantsw/comm/modbus/modbus_framing.h"

#include "vantsw/comm/error_texts.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/modbus/modbus_request.h"
#include "vantsw/comm/modbus/modbus_texts.h"
#include "vantsw/comm/transport/serial_transport.h"

namespace {

// The text carries the exception code and its name, and the failure keeps the code for callers
// that branch on the cause.
void SetExceptionError(LinkHandle* h, unsigned code) {
  SetLinkError(h, "Modbus error reply %u %s", code, ModbusExceptionText(code));
  SetLinkFailure(h, LinkFailure::kException, code);
}

// Sends r to the link's drop and checks the reply. Returns the count or 0.
int Exchange(LinkHandle* h, const ModbusRequest& r, uint16_t* values) {
  // A zero count or an invalid link returns 0 without setting any text or failure.
  if (r.count == 0 || !LinkValid(h)) return 0;
  // A port that failed earlier is tried again before a buffer is taken. If it stays gone, the
  // request ends here.
  if (!ReviveFailedPort(h)) {
    SetLinkFailure(h, LinkFailure::kPortGone);
    return 0;
  }
  MessageBuffer* b = TakeFromPool();
  if (!b) return BufferShortage(h);
  // ASCII carries the address in the data area of a received frame, so its
  // replies have one byte less room; requests are refused by the same rule.
  const size_t room = h->framing_mode == FramingMode::kModbusAscii ? kDataAreaSize - 1 : kDataAreaSize;
  // BuildModbusPdu gives 0 when the PDU does not fit in room, which is the refusal tested next.
  b->length = static_cast<uint16_t>(BuildModbusPdu(r, b->data, room));
  if (b->length == 0) {
    // The unused buffer goes back to the pool before the refusal is reported.
    PutToPool(b);
    SetModbusTooLargeError(h, r);
    SetLinkFailure(h, LinkFailure::kRefused);
    return 0;
  }
  // The drop (slave address) is kept in route.count and cut to one byte.
  const uint8_t drop = static_cast<uint8_t>(h->route.count);
  b->route[0] = drop;
  {
    // Under the lock, a half-received frame is dropped and the reply flag raised before old
    // replies are discarded. Bytes from an earlier request then cannot pass as this answer.
    std::lock_guard<std::mutex> g(h->lock);
    ModbusDropPartialFrame(*h);
    h->reply_expected = 1;
  }
  DiscardReplies(h);
  SendRequest(h, b);
  const bool read = r.IsRead();
  // Set before the wait so that it stands if no reply comes. Every later outcome overwrites it.
  SetLinkError(h, read ? "No reply to read command" : "No reply to write command");
  MessageBuffer* reply = WaitReply(h, h->reply_timeout);
  {
    std::lock_guard<std::mutex> g(h->lock);
    h->reply_expected = 0;
  }
  if (!reply) {
    // After an idle abort the failure is left as it is. Otherwise ReportFailedPort decides between
    // a lost port and a timeout.
    if (!h->idle_aborted)
      SetLinkFailure(h, ReportFailedPort(h) ? LinkFailure::kPortGone : LinkFailure::kTimeout);
    return 0;
  }
  int result = 0;
  // A reply from another drop is rejected. The guard below then marks it kBadReply.
  if (reply->route[0] != drop) {
    SetLinkError(h, read ? "Read reply had wrong drop" : "Write reply had wrong drop");
  } else {
    const ModbusReplyCheck c = CheckModbusReply(r, reply->data, reply->length);
    switch (c.cause) {
      case ModbusReplyCause::kOk:
        // For example, a read of 10 registers copies 10 values and returns 10. Writes pass no
        // output array.
        if (read) CopyModbusValues(reply->data, r.count, values);
        result = r.count;
        break;
      case ModbusReplyCause::kException:
        SetExceptionError(h, c.code);
        break;
      case ModbusReplyCause::kWrongOpcode:
        SetLinkError(h, read ? "Read reply had wrong opcode" : "Write reply had wrong opcode");
        break;
      case ModbusReplyCause::kCountMismatch:
        SetLinkError(h, "Reply length %u doesn't match query %u", c.byte_count, static_cast<unsigned>(r.count));
        break;
      case ModbusReplyCause::kWrongSize:
        SetLinkError(h, read ? "Read reply was wrong size" : "Write reply was wrong size");
        break;
      default:
        // Covers the echo and cut-exception causes, worded alike for every transport.
        SetModbusSharedReplyError(h, r, c);
        break;
    }
  }
  // Every cause but the exception is a reply that does not answer this
  // request.
  if (!result && h->failure == LinkFailure::kNone) SetLinkFailure(h, LinkFailure::kBadReply);
  // The reply buffer returns to the pool on every path that received one.
  PutToPool(reply);
  return result;
}

}  // namespace

int ModbusSerialRead(LinkHandle* h, int first, int count, uint16_t* values) {
  return Exchange(h, {kModbusReadHolding, first, count, nullptr}, values);
}

int ModbusSerialReadInput(LinkHandle* h, int first, int count, uint16_t* values) {
  return Exchange(h, {kModbusReadInput, first, count, nullptr}, values);
}

int ModbusSerialWrite(LinkHandle* h, int first, int count, const uint16_t* values) {
  return Exchange(h, {kModbusWriteMultiple, first, count, values}, nullptr);
}

// Goes out as a write-file-record request, whose size limit has its own refusal text.
int ModbusSerialWriteInput(LinkHandle* h, int first, int count, const uint16_t* values) {
  return Exchange(h, {kModbusWriteFileRecord, first, count, values}, nullptr);
}
