#include "vantsw/comm/modbus/modbus_request.h"

namespace {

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
  if (length < 1) {
    c.cause = ModbusReplyCause::kWrongSize;
    return c;
  }
  if (pdu[0] & kModbusExceptionBit) {
    if (length < 2) {
      c.cause = ModbusReplyCause::kWrongSize;
      return c;
    }
    // Only the exception to this request's function; another function's
    // exception is a reply to something else.
    if ((pdu[0] & 0x7F) == r.function) {
      c.cause = ModbusReplyCause::kException;
      c.code = pdu[1];
      return c;
    }
    c.cause = ModbusReplyCause::kWrongOpcode;
    return c;
  }
  if (pdu[0] != r.function) {
    c.cause = ModbusReplyCause::kWrongOpcode;
    return c;
  }
  if (r.IsRead()) {
    if (length < 2) {
      c.cause = ModbusReplyCause::kWrongSize;
      return c;
    }
    c.byte_count = pdu[1];
    if (c.byte_count != 2 * static_cast<unsigned>(r.count)) {
      c.cause = ModbusReplyCause::kCountMismatch;
      return c;
    }
  }
  if (length != ModbusReplyPduLength(r)) c.cause = ModbusReplyCause::kWrongSize;
  return c;
}

void CopyModbusValues(const uint8_t* pdu, int count, uint16_t* values) {
  for (int i = 0; i < count; ++i) values[i] = static_cast<uint16_t>(pdu[2 + 2 * i] << 8 | pdu[3 + 2 * i]);
}
