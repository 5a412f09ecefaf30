/*
 * Cuts the Modbus TCP stream into frames and writes request headers. Took first waits for the six
 * bytes up to the length field, then raises the wanted count to the whole frame. MatchMbapFrame
 * sorts a whole frame against the waiting request.
 */
#include "vantsw/comm/modbus/mbap_frame.h"

MbapReader::Step MbapReader::Took(size_t n) {
  got_ += n;
  if (got_ == 6 && wanted_ == 6) {
    field_ = static_cast<unsigned>(frame_[4] << 8 | frame_[5]);
    // The unit and at least a function code follow the length field.
    if (field_ < 2) return Step::kShortLength;
    if (6 + field_ > kModbusTcpReceiveSize) return Step::kLongLength;
    // The length field counts the unit and the PDU: a field of 6 makes wanted_ 12.
    wanted_ = 6 + field_;
  }
  if (got_ < wanted_) return Step::kMore;
  return Step::kFrame;
}

void MbapReader::Reset() {
  wanted_ = 6;
  got_ = 0;
  field_ = 0;
}

MbapMatch MatchMbapFrame(const uint8_t* frame, uint16_t transaction, uint8_t unit) {
  const auto id = static_cast<uint16_t>(MbapTransaction(frame));
  // The 16-bit counter wraps, so "earlier" is a signed distance.
  if (static_cast<int16_t>(id - transaction) < 0) return MbapMatch::kEarlier;
  if (id != transaction) return MbapMatch::kOtherTransaction;
  if (MbapProtocol(frame) != 0) return MbapMatch::kOtherProtocol;
  if (frame[6] != unit) return MbapMatch::kOtherUnit;
  return MbapMatch::kAnswer;
}

void PutMbapHeader(uint8_t* out, uint16_t transaction, uint8_t unit, size_t pdu_length) {
  // The unit byte plus the PDU.
  const size_t length = 1 + pdu_length;
  out[0] = static_cast<uint8_t>(transaction >> 8);
  out[1] = static_cast<uint8_t>(transaction);
  out[2] = out[3] = 0;
  out[4] = static_cast<uint8_t>(length >> 8);
  out[5] = static_cast<uint8_t>(length);
  out[6] = unit;
}
