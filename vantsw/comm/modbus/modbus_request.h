// The Modbus requests of the program, written once for every transport:
// building the PDU, the length of the reply it asks for, and the checks of
// that reply. RTU, ASCII and TCP add only their framing around the PDU
// (modbus_serial.cpp, modbus_tcp.cpp); each keeps its own operator texts,
// chosen by the cause that the checks return, apart from the few worded
// alike everywhere (modbus_texts.h).
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint8_t {
  kModbusReadHolding = 0x03,
  kModbusReadInput = 0x04,
  kModbusWriteMultiple = 0x10,
  kModbusWriteFileRecord = 0x15,  // carries the write of input registers
  kModbusExceptionBit = 0x80,
};

// The write of input registers puts 2 x count + 7 into one byte of the
// request: more registers than this would send a wrong byte count.
inline constexpr int kModbusMaxWriteInputCount = 124;

struct ModbusRequest {
  uint8_t function = kModbusReadHolding;
  int first = 1;  // register number, from 1
  int count = 1;
  const uint16_t* values = nullptr;  // the writes' values, host order

  bool IsRead() const { return function == kModbusReadHolding || function == kModbusReadInput; }
};

// Writes the request PDU (function code onward) into out. Returns its
// length, or 0 when it does not fit in room bytes or the count cannot be
// expressed on the wire.
size_t BuildModbusPdu(const ModbusRequest& r, uint8_t* out, size_t room);

// The length of the normal reply PDU to r.
size_t ModbusReplyPduLength(const ModbusRequest& r);

// How long a reply PDU is, told from its first have bytes: the length,
// 0 while more bytes are needed to tell, or -1 for a function code whose
// length the first bytes do not give (only silence can end such a frame).
int ModbusPduLengthFromHeader(const uint8_t* pdu, size_t have);

// Why a reply is not the answer to its request.
enum class ModbusReplyCause {
  kOk,
  kException,     // code holds the exception code
  kCutException,  // an exception to this request that ends before its code
  kWrongOpcode,
  kCountMismatch,  // reads: byte_count is not 2 x count
  kWrongStart,     // writes: the echoed register is another one
  kWrongCount,     // writes: the echoed count is another one
  kWrongEcho,      // write of input registers: the echo differs elsewhere
  kWrongSize,      // the PDU is not as long as the reply must be
};

struct ModbusReplyCheck {
  ModbusReplyCause cause = ModbusReplyCause::kOk;
  unsigned code = 0;        // exception code
  unsigned byte_count = 0;  // reads: what the reply announced
  unsigned first = 0;       // writes: the echoed register, numbered from 1
  unsigned count = 0;       // writes: the echoed count
};

// Checks a reply PDU (function code onward, length bytes) in the order the
// operator texts expect: exception, function code, byte count of a read,
// echoed register and count of a write, size, and for function 21 the rest
// of its echo. An exception to the request's function fails it whatever
// its length. Every transport takes this verdict as it stands: a write
// passes only when its reply proves that this very write was done.
ModbusReplyCheck CheckModbusReply(const ModbusRequest& r, const uint8_t* pdu, size_t length);

// Copies the count values of a checked read reply into host order.
void CopyModbusValues(const uint8_t* pdu, int count, uint16_t* values);
