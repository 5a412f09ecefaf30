#pragma once
// The slave end of a Modbus RTU or ASCII line. RTU requests end when the
// function code's length is complete (as a slave that knows its requests
// does), and a silence of 3.5 characters throws away a partial one; ASCII
// requests run from ':' to CR LF.

#include <cstdint>
#include <deque>

#include "vantsim/line_driver.h"
#include "vantsim/modbus/modbus_server.h"
#include "vantsim/protocol_engine.h"

namespace vantsim::modbus {

// On the line's clock: when a request's first byte was in, and when the
// line had last fallen quiet before it (the end of the last byte either
// way, -1 when nothing came before). A test checks the master's
// inter-frame silence with these, from this side of the line.
struct RequestTiming {
  std::int64_t first_byte_in_us = 0;
  std::int64_t quiet_since_us = -1;
};

class SerialSlave : public ProtocolEngine {
 public:
  SerialSlave(bool ascii, ModbusServer& server, Options options, Pacing pacing, RequestLog* log);

  void Receive(std::uint8_t byte, std::int64_t now_us) override;
  int NextByte(std::int64_t now_us) override;
  bool HasOutput() const override { return !out_.empty(); }
  std::int64_t NextDeadline() const override;
  void OnTimer(std::int64_t now_us) override;
  // The most recent requests' timings (at most kTimingsKept), oldest first.
  const std::deque<RequestTiming>& Timings() const { return timings_; }
  std::int64_t ByteUs() const { return byte_us_; }
  static constexpr std::size_t kTimingsKept = 1000;

 private:
  void Frame(const Bytes& adu);  // address and PDU, check removed
  void ReceiveRtu(std::uint8_t byte, std::int64_t now_us);
  void ReceiveAscii(std::uint8_t byte);

  bool ascii_;
  ModbusServer& server_;
  Options options_;
  RequestLog* log_;
  std::int64_t silence_us_;
  std::int64_t byte_us_;
  std::int64_t quiet_since_ = -1;  // end of the last byte on the line
  std::deque<RequestTiming> timings_;
  Bytes in_;
  bool in_frame_ = false;   // ASCII: after ':'
  bool skipping_ = false;   // RTU: until the next silence
  std::int64_t last_byte_ = -1;
  std::deque<std::uint8_t> out_;
};

std::uint16_t Crc16(const Bytes& bytes);

}  // namespace vantsim::modbus
