#pragma once
// What the module does with a Modbus request PDU, whatever the transport:
// read holding (3) and input (4) registers, write registers (16) and the
// write of input registers carried in a file-record write (21), over the
// same register image as the Sy/Max server. Also the misbehaviour on demand
// that the transports apply around it.
//
// Written apart from the utility's Modbus code on purpose: this is the
// independent peer the utility is tested against.

#include <cstdint>
#include <string>
#include <vector>

#include "vantsim/register_image.h"
#include "vantsim/request_log.h"

namespace vantsim::modbus {

using Bytes = std::vector<std::uint8_t>;

struct Options {
  int address = -1;  // slave address or unit id to answer; -1: any
  std::string tcp_host = "127.0.0.1";
  int tcp_port = 0;  // 0: a free port
  // Misbehaviour, for trying a master's error handling. Counts apply to the
  // next n requests.
  int exception = 0;      // answer every request with this exception code
  int other_address = 0;  // reply from another address / unit
  int bad_check = 0;      // serial: damaged CRC or LRC
  bool lower_case = false;  // ASCII: lower-case hexadecimal
  int ignore = 0;         // no answer at all
  int stale = 0;          // TCP: a reply for an older transaction first
  int close = 0;          // TCP: half the reply, then close
  int reset = 0;          // TCP: half the reply, then reset
  // Write replies (functions 16 and 21) that prove the wrong write, as a
  // late reply to another write would, for the next n writes. The write is
  // carried out, except where the reply says it was refused.
  int echo_register = 0;  // the echo names the next register
  int echo_count = 0;     // the echo names one register more
  int echo_function = 0;  // a read reply (function 3) comes instead
  int cut_exception = 0;  // exception 4 cut before its code (not carried out)
};

// Takes one from a fault count; true when the fault applies now.
inline bool Take(int& count) {
  if (count <= 0) return false;
  --count;
  return true;
}

class ModbusServer {
 public:
  ModbusServer(RegisterImage& image, RequestLog* log) : image_(image), log_(log) {}
  // The reply PDU to a request PDU (function code onward).
  Bytes Handle(const Bytes& request, int forced_exception = 0);
  // Handle with the faults of options that are due (its counts are taken):
  // the forced exception and the wrong write replies. Every transport
  // answers through this.
  Bytes Answer(const Bytes& request, Options& options);

 private:
  RegisterImage& image_;
  RequestLog* log_;
};

// Length of a request ADU part after the address that starts with the
// function code: the whole PDU length from its first bytes, 0 while more
// are needed, -1 for an unknown function.
int RequestPduLength(const std::uint8_t* pdu, std::size_t have);

}  // namespace vantsim::modbus
