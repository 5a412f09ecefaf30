/*
 * Decodes a Modbus request PDU, applies it to the register image and returns the reply PDU or an
 * exception PDU; Answer then distorts replies to writes for fault tests. Handle checks lengths and
 * counts per function, turns the 0-based wire address into the image's 1-based register number,
 * logs one request line and maps image errors to exception codes. A forced exception skips the
 * image call, so the request is logged as refused and nothing is read or written. Answer uses at
 * most one echo fault per write, tried in the order register, count, function, and only on replies
 * that are not exceptions.
 */
#include "vantsim/modbus/modbus_server.h"

#include <string>

namespace vantsim::modbus {

namespace {

constexpr int kIllegalFunction = 1, kIllegalAddress = 2, kIllegalValue = 3, kDeviceFailure = 4;

// Big-endian word at at and at + 1; the caller must make sure both lie inside b.
unsigned Word(const Bytes& b, std::size_t at) { return static_cast<unsigned>(b[at] << 8 | b[at + 1]); }

Bytes Exception(std::uint8_t function, int code) {
  return {static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(code)};
}

// 0 means success, which sends Handle down its reply path.
int FromImage(int error) {
  switch (error) {
    case kRegOk:
      return 0;
    case kRegCountTooLarge:
      return kIllegalValue;
    case kRegIllegalAddress:
      return kIllegalAddress;
    default:
      return kDeviceFailure;  // read-only registers and the like
  }
}

std::vector<std::uint16_t> Values(const Bytes& b, std::size_t at, unsigned count) {
  std::vector<std::uint16_t> v;
  for (unsigned i = 0; i < count; ++i) v.push_back(static_cast<std::uint16_t>(Word(b, at + 2 * i)));
  return v;
}

}  // namespace

int RequestPduLength(const std::uint8_t* pdu, std::size_t have) {
  if (have < 1) return 0;
  switch (pdu[0]) {
    case 0x03:
    case 0x04:
      return 5;
    case 0x10:
      // Byte 5 is the byte count of the values: two registers give pdu[5] = 4, so the PDU is 10
      // bytes.
      return have < 6 ? 0 : 6 + pdu[5];
    case 0x15:
      // Byte 1 is the request data length, so the PDU is that many bytes plus function and length.
      return have < 2 ? 0 : 2 + pdu[1];
    default:
      return -1;
  }
}

Bytes ModbusServer::Handle(const Bytes& q, int forced_exception) {
  const std::uint8_t function = q.empty() ? 0 : q[0];
  std::string line;
  int error = 0;
  Bytes reply;
  if (function == 0x03 || function == 0x04) {
    if (q.size() != 5) {
      error = kIllegalValue;
    } else {
      // Wire address 0 is register 1: start 0x0009 with count 2 logs "READ 10 2".
      const int first = static_cast<int>(Word(q, 1)) + 1, count = static_cast<int>(Word(q, 3));
      line = std::string(function == 3 ? "READ " : "READIN ") + std::to_string(first) + " " + std::to_string(count);
      std::vector<std::uint16_t> v;
      if (count < 1 || count > 125) error = kIllegalValue;
      else if (!forced_exception)
        error = FromImage(function == 3 ? image_.ReadHolding(first, count, &v) : image_.ReadInput(first, count, &v));
      if (!error) {
        reply = {function, static_cast<std::uint8_t>(2 * v.size())};
        for (std::uint16_t x : v) {
          reply.push_back(static_cast<std::uint8_t>(x >> 8));
          reply.push_back(static_cast<std::uint8_t>(x));
        }
      }
    }
  } else if (function == 0x10) {
    const unsigned count = q.size() >= 6 ? Word(q, 3) : 0;
    // Count 2 needs q[5] = 4 and a 10-byte request; any mismatch becomes exception 3 and nothing
    // is logged, because line stays empty.
    if (q.size() < 6 || count < 1 || count > 123 || q[5] != 2 * count || q.size() != 6 + 2 * count) {
      error = kIllegalValue;
    } else {
      const int first = static_cast<int>(Word(q, 1)) + 1;
      line = "WRITE " + std::to_string(first) + " " + std::to_string(count);
      if (!forced_exception) error = FromImage(image_.WriteHolding(first, Values(q, 6, count)));
      // The reply to a write is its first five bytes: function, start address and count.
      if (!error) reply.assign(q.begin(), q.begin() + 5);
    }
  } else if (function == 0x15) {
    // One sub-request: reference type, file 0, record = first register - 1,
    // record length = count, then the values. The reply echoes it.
    const unsigned count = q.size() >= 9 ? Word(q, 7) : 0;
    // q[1] must equal the bytes after it, the file number at 3 must be 0, and count 1 needs an
    // 11-byte request with q[1] = 9.
    if (q.size() < 9 || q[1] != q.size() - 2 || Word(q, 3) != 0 || count < 1 || q.size() != 9 + 2 * count) {
      error = kIllegalValue;
    } else {
      const int first = static_cast<int>(Word(q, 5)) + 1;
      line = "WRITEIN " + std::to_string(first) + " " + std::to_string(count);
      if (!forced_exception) error = FromImage(image_.WriteInput(first, Values(q, 9, count)));
      if (!error) reply = q;
    }
  } else {
    error = kIllegalFunction;
    line = "FUNCTION " + std::to_string(function);
  }
  // Forcing replaces only a success; an error found in the request keeps its own code.
  if (!error && forced_exception) error = forced_exception;
  if (error) {
    // Requests too malformed to decode log nothing; decoded ones are logged with an EXCEPTION
    // suffix.
    if (log_ && !line.empty()) log_->Request(line + " EXCEPTION " + std::to_string(error));
    return Exception(function, error);
  }
  if (log_) log_->Request(line);
  return reply;
}

Bytes ModbusServer::Answer(const Bytes& q, Options& o) {
  const bool write = !q.empty() && (q[0] == 0x10 || q[0] == 0x15);
  // Exception 4 is forced through Handle, so nothing is written and the refusal is logged; the
  // reply is then cut to the function byte with 0x80 set.
  if (write && Take(o.cut_exception)) {
    if (log_) log_->Event("fault: exception without its code");
    Bytes reply = Handle(q, kDeviceFailure);
    reply.resize(1);
    return reply;
  }
  Bytes reply = Handle(q, o.exception);
  // Reads, exceptions and empty replies pass through unchanged, and no echo fault count is used up
  // on them.
  if (!write || reply.empty() || (reply[0] & 0x80)) return reply;
  // Where the register and count sit in the echo of each write.
  const std::size_t at = q[0] == 0x15 ? 5 : 1;
  auto bump = [&](std::size_t where) {
    // Wraps at 16 bits: 0xFFFF becomes 0x0000.
    const unsigned v = (Word(reply, where) + 1) & 0xFFFF;
    reply[where] = static_cast<std::uint8_t>(v >> 8);
    reply[where + 1] = static_cast<std::uint8_t>(v);
  };
  if (reply.size() >= at + 4 && Take(o.echo_register)) {
    if (log_) log_->Event("fault: echo of the next register");
    bump(at);
  } else if (reply.size() >= at + 4 && Take(o.echo_count)) {
    if (log_) log_->Event("fault: echo of one register more");
    bump(at + 2);
  } else if (Take(o.echo_function)) {
    if (log_) log_->Event("fault: read reply to a write");
    // A fixed reply in the form of a read; the write itself has already been carried out.
    reply = {0x03, 0x02, 0x12, 0x34};
  }
  return reply;
}

}  // namespace vantsim::modbus
