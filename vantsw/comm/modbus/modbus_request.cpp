#include "vantsw/comm/modbus/modbus_request.h"

#include <cstring>

namespace {

// Room for the longest request PDU any count that can be sent makes.
constexpr size_t kModbusLongestPdu = 9 + 2 * 128;

unsigned Word(const uint8_t* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

void PutWord(uint8_t*& p, unsigned v) {
  *p++ = static_cast<uint8_t>(v >> 8);
  *p++ = static_cast<uint8_t>(v);
}

size_t RequestLength(const ModbusRequest& r) {
  switch (r.function) {
    case kModbusReadHolding:
    case kModbusReadInput:
      return 5;
    case kModbusWriteMultiple:
      return 6 + 2 * static_cast<size_t>(r.count);
    case kModbusWriteFileRecord:
      return 9 + 2 * static_cast<size_t>(r.count);
    default:
      return 0;
  }
}

}  // namespace

size_t BuildModbusPdu(const ModbusRequest& r, uint8_t* out, size_t room) {
  const size_t length = RequestLength(r);
  if (length == 0 || length > room || r.count < 1) return 0;
  if (r.function == kModbusWriteFileRecord && r.count > kModbusMaxWriteInputCount) return 0;
  if (r.function == kModbusWriteMultiple && r.count > 127) return 0;  // byte count is one byte
  const unsigned address = static_cast<unsigned>(r.first - 1) & 0xFFFF;
  const unsigned count = static_cast<unsigned>(r.count);
  uint8_t* p = out;
  *p++ = r.function;
  if (r.function == kModbusWriteFileRecord) {
    *p++ = static_cast<uint8_t>(2 * count + 7);
    *p++ = 0x03;  // reference type, then file number 0
    *p++ = 0x00;
    *p++ = 0x00;
  }
  PutWord(p, address);
  PutWord(p, count);
  if (r.function == kModbusWriteMultiple) *p++ = static_cast<uint8_t>(2 * count);
  if (r.function == kModbusWriteMultiple || r.function == kModbusWriteFileRecord)
    for (unsigned i = 0; i < count; ++i) PutWord(p, r.values[i]);
  return length;
}

size_t ModbusReplyPduLength(const ModbusRequest& r) {
  switch (r.function) {
    case kModbusReadHolding:
    case kModbusReadInput:
      return 2 + 2 * static_cast<size_t>(r.count);
    case kModbusWriteMultiple:
      return 5;
    case kModbusWriteFileRecord:
      return 9 + 2 * static_cast<size_t>(r.count);  // the request echoed
    default:
      return 0;
  }
}

int ModbusPduLengthFromHeader(const uint8_t* pdu, size_t have) {
  if (have < 1) return 0;
  const uint8_t function = pdu[0];
  if (function & kModbusExceptionBit) return 2;
  switch (function) {
    case kModbusReadHolding:
    case kModbusReadInput:
    case kModbusWriteFileRecord:  // byte count, then that many bytes
      return have < 2 ? 0 : 2 + pdu[1];
    case kModbusWriteMultiple:
      return 5;
    default:
      return -1;
  }
}

ModbusReplyCheck CheckModbusReply(const ModbusRequest& r, const uint8_t* pdu, size_t length) {
  ModbusReplyCheck c;
  auto fail = [&c](ModbusReplyCause cause) {
    c.cause = cause;
    return c;
  };
  if (length < 1) return fail(ModbusReplyCause::kWrongSize);
  if (pdu[0] & kModbusExceptionBit) {
    // Only the exception to this request's function; another function's
    // exception is a reply to something else.
    if ((pdu[0] & 0x7F) != r.function) return fail(ModbusReplyCause::kWrongOpcode);
    // Cut before its code, it still says the request was refused.
    if (length < 2) return fail(ModbusReplyCause::kCutException);
    c.code = pdu[1];
    return fail(ModbusReplyCause::kException);
  }
  if (pdu[0] != r.function) return fail(ModbusReplyCause::kWrongOpcode);
  if (r.IsRead()) {
    if (length < 2) return fail(ModbusReplyCause::kWrongSize);
    c.byte_count = pdu[1];
    if (c.byte_count != 2 * static_cast<unsigned>(r.count)) return fail(ModbusReplyCause::kCountMismatch);
  } else {
    // A late reply to an earlier write has the same function and size:
    // only the echoed register and count tell it from the answer to this one.
    const size_t at = r.function == kModbusWriteFileRecord ? 5 : 1;
    if (length < at + 4) return fail(ModbusReplyCause::kWrongSize);
    const unsigned address = Word(pdu + at), count = Word(pdu + at + 2);
    c.first = address + 1;
    c.count = count;
    if (address != (static_cast<unsigned>(r.first - 1) & 0xFFFF)) return fail(ModbusReplyCause::kWrongStart);
    if (count != static_cast<unsigned>(r.count)) return fail(ModbusReplyCause::kWrongCount);
  }
  if (length != ModbusReplyPduLength(r)) return fail(ModbusReplyCause::kWrongSize);
  if (r.function == kModbusWriteFileRecord) {
    uint8_t request[kModbusLongestPdu];
    const size_t n = BuildModbusPdu(r, request, sizeof request);
    if (n != length || std::memcmp(request, pdu, n) != 0) return fail(ModbusReplyCause::kWrongEcho);
  }
  return c;
}

void CopyModbusValues(const uint8_t* pdu, int count, uint16_t* values) {
  for (int i = 0; i < count; ++i) values[i] = static_cast<uint16_t>(pdu[2 + 2 * i] << 8 | pdu[3 + 2 * i]);
}
