/*
 * Turns bytes from a Modbus master into requests and queues framed replies, in RTU or ASCII form
 * chosen at construction. Receive records each request's start and the line's quiet time, then
 * passes the byte to the RTU or ASCII assembler. Both assemblers end in Frame, which filters by
 * address, asks the ModbusServer for the reply PDU and appends check and framing to out_. The line
 * driver drains out_ through NextByte, and in RTU mode calls OnTimer at NextDeadline so that a
 * silence throws away a partial or unreadable frame.
 */
#include "vantsim/modbus/serial_slave.h"

#include <algorithm>

namespace vantsim::modbus {

namespace {

// Upper and lower case digits are both accepted; any other byte gives -1, which makes ReceiveAscii
// drop the whole frame.
int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Modbus CRC-16, starting at 0xFFFF with the reflected polynomial 0xA001. Run over a frame that
// carries its CRC low byte first, it yields 0, which ReceiveRtu relies on.
std::uint16_t Crc16(const Bytes& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

SerialSlave::SerialSlave(bool ascii, ModbusServer& server, Options options, Pacing pacing, RequestLog* log)
    : ascii_(ascii), server_(server), options_(options), log_(log) {
  Pacing paced = pacing;
  paced.fast = false;  // the silence is the line's, even when replies are not paced
  byte_us_ = ByteMicros(paced);
  // Three and a half characters, never below 1750 us: byte_us_ = 1000 gives 3500, while byte_us_ =
  // 400 would give 1400 and so becomes 1750.
  silence_us_ = std::max<std::int64_t>(byte_us_ * 35 / 10, 1750);
}

void SerialSlave::Receive(std::uint8_t byte, std::int64_t now_us) {
  // The first byte of a frame: its timing is kept before the byte moves
  // the line's quiet time on.
  if (ascii_ ? byte == ':' : in_.empty() && !skipping_) {
    timings_.push_back({now_us, quiet_since_});
    if (timings_.size() > kTimingsKept) timings_.pop_front();
  }
  quiet_since_ = std::max(quiet_since_, now_us);
  if (ascii_)
    ReceiveAscii(byte);
  else
    ReceiveRtu(byte, now_us);
}

void SerialSlave::ReceiveRtu(std::uint8_t byte, std::int64_t now_us) {
  last_byte_ = now_us;
  if (skipping_) return;
  in_.push_back(byte);
  if (in_.size() < 2) return;
  const int pdu = RequestPduLength(in_.data() + 1, in_.size() - 1);
  if (pdu < 0) {
    skipping_ = true;  // a function we do not serve: its end is the silence
    return;
  }
  // A negative length has already been handled; 0 waits for more bytes. Otherwise the frame is
  // complete at address + PDU + two CRC bytes, so a 5-byte PDU ends it at the eighth byte.
  if (pdu == 0 || in_.size() < 1 + static_cast<std::size_t>(pdu) + 2) return;
  Bytes frame;
  frame.swap(in_);
  if (Crc16(frame) != 0) {
    skipping_ = true;  // the boundaries are lost until the line is quiet
    if (log_) log_->Event("bad CRC");
    return;
  }
  frame.resize(frame.size() - 2);
  Frame(frame);
}

void SerialSlave::ReceiveAscii(std::uint8_t byte) {
  if (byte == ':') {
    in_.clear();
    in_frame_ = true;
    return;
  }
  if (!in_frame_) return;
  if (byte == '\r' || byte == '\n') {
    in_frame_ = false;
    if (in_.size() < 4 || in_.size() % 2) return;
    Bytes frame;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < in_.size(); i += 2) {
      const int hi = HexValue(in_[i]), lo = HexValue(in_[i + 1]);
      if (hi < 0 || lo < 0) return;
      frame.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
      sum = static_cast<std::uint8_t>(sum + frame.back());
    }
    // The LRC byte makes the sum of all decoded bytes, itself included, zero modulo 256.
    if (sum != 0) {
      if (log_) log_->Event("bad LRC");
      return;
    }
    frame.pop_back();
    Frame(frame);
    return;
  }
  if (in_.size() < 600) in_.push_back(byte);
}

void SerialSlave::Frame(const Bytes& adu) {
  const std::uint8_t address = adu[0];
  // Address 0 is never answered, and a negative configured address answers every other one.
  if (address == 0 || (options_.address >= 0 && address != options_.address)) return;
  if (Take(options_.ignore)) {
    if (log_) log_->Event("request ignored on purpose");
    return;
  }
  Bytes pdu(adu.begin() + 1, adu.end());
  Bytes reply = {static_cast<std::uint8_t>(Take(options_.other_address) ? address + 1 : address)};
  const Bytes body = server_.Answer(pdu, options_);
  reply.insert(reply.end(), body.begin(), body.end());
  const bool damage = Take(options_.bad_check);
  if (!ascii_) {
    std::uint16_t crc = Crc16(reply);
    // Flips the lowest bit of the high CRC byte, so an otherwise correct reply fails its check.
    if (damage) crc ^= 0x0100;
    reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    out_.insert(out_.end(), reply.begin(), reply.end());
    return;
  }
  std::uint8_t sum = 0;
  for (std::uint8_t b : reply) sum = static_cast<std::uint8_t>(sum + b);
  // Two's complement of the byte sum, so the master's sum comes to zero; adding 1 breaks it on
  // demand.
  reply.push_back(static_cast<std::uint8_t>(-sum + (damage ? 1 : 0)));
  const char* digits = options_.lower_case ? "0123456789abcdef" : "0123456789ABCDEF";
  out_.push_back(':');
  for (std::uint8_t b : reply) {
    out_.push_back(static_cast<std::uint8_t>(digits[b >> 4]));
    out_.push_back(static_cast<std::uint8_t>(digits[b & 0xF]));
  }
  out_.push_back('\r');
  out_.push_back('\n');
}

int SerialSlave::NextByte(std::int64_t now_us) {
  if (out_.empty()) return -1;
  const int b = out_.front();
  out_.pop_front();
  // The byte starting now occupies the line until now_us + byte_us_, so the next request's quiet
  // time counts from its end.
  quiet_since_ = std::max(quiet_since_, now_us + byte_us_);
  return b;
}

std::int64_t SerialSlave::NextDeadline() const {
  // Only RTU has a deadline, and only while a partial frame is held or a bad one is being skipped.
  if (ascii_ || last_byte_ < 0 || (in_.empty() && !skipping_)) return -1;
  return last_byte_ + silence_us_;
}

void SerialSlave::OnTimer(std::int64_t now_us) {
  if (last_byte_ >= 0 && now_us >= last_byte_ + silence_us_) {
    in_.clear();
    skipping_ = false;
    last_byte_ = -1;
  }
}

}  // namespace vantsim::modbus
