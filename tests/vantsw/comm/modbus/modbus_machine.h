// A Modbus RTU or ASCII link handle with no port and no thread: the far end
// runs in the link's idle routine (on the caller's thread), takes each
// request frame the transmitter produced and feeds back the chunks its
// script returns, each followed by a silence on RTU links.
#pragma once

#include <functional>
#include <vector>

#include "modbus_wire.h"
#include "vantsw/comm/link_handle.h"

class ModbusMachine {
 public:
  using Script = std::function<std::vector<mbwire::Bytes>(const mbwire::Bytes& request)>;

  // link_type kLinkModbusRtu or kLinkModbusAscii; drop: the slave address.
  explicit ModbusMachine(int link_type, int drop = 1);
  ~ModbusMachine();

  LinkHandle* h;
  Script script;
  // Address and PDU of every request sent (CRC or LRC checked and removed).
  std::vector<mbwire::Bytes> requests;
  std::vector<mbwire::Bytes> raw;  // each request frame as on the line
  int steps = 0;                  // idle calls
  // Bytes that arrive while a request waits to go out (a late reply to an
  // earlier request), fed before the transport clears the receiver.
  mbwire::Bytes waiting;
  // Chunks that come one wait step after the script's reply.
  std::vector<mbwire::Bytes> next_step;

  void Feed(const mbwire::Bytes& bytes);
  void Silence();
  mbwire::Bytes Wire();

 private:
  static int Idle(std::uintptr_t self);
  bool rtu_;
};
