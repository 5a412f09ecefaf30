// The Modbus TCP reply stream cut into MBAP frames, and what each frame
// means for the request that waits. Pure byte handling, apart from the
// socket, so that the tests and the fuzzer feed it any stream.
#pragma once

#include <cstddef>
#include <cstdint>

// MBAP header: transaction, protocol 0, length of what follows, unit.
inline constexpr size_t kMbapHeaderSize = 7;
// Large enough for the reply to a read of 128 registers.
inline constexpr size_t kModbusTcpReceiveSize = 9 + 256;

// Collects one frame at a time. The caller reads at most Missing() bytes
// into Cursor() and hands them over with Took(), so that the bytes of the
// next frame stay where they are.
class MbapReader {
 public:
  enum class Step {
    kMore,         // the frame needs more bytes
    kFrame,        // Frame() and Length() hold a whole frame
    kShortLength,  // the length field (LengthField()) cannot hold a unit and a function
    kLongLength,   // the length field announces more than the buffer holds
  };

  size_t Missing() const { return wanted_ - got_; }
  uint8_t* Cursor() { return frame_ + got_; }
  // n bytes (at most Missing()) were put at Cursor(). After kFrame, or a
  // length error (the stream has lost its frame boundaries then), Reset()
  // starts the next frame.
  Step Took(size_t n);
  void Reset();

  const uint8_t* Frame() const { return frame_; }
  size_t Length() const { return got_; }
  unsigned LengthField() const { return field_; }

 private:
  uint8_t frame_[kModbusTcpReceiveSize] = {};
  size_t wanted_ = 6;  // the header up to its length field first
  size_t got_ = 0;
  unsigned field_ = 0;
};

// What a whole frame (at least kMbapHeaderSize + 1 bytes, as MbapReader
// gives them) is to the request with this transaction id and unit.
enum class MbapMatch {
  kAnswer,            // this request's transaction, protocol 0, its unit
  kEarlier,           // a late answer to an earlier request: skip it
  kOtherTransaction,  // a transaction this link has not sent yet
  kOtherProtocol,     // protocol id is not 0
  kOtherUnit,
};
MbapMatch MatchMbapFrame(const uint8_t* frame, uint16_t transaction, uint8_t unit);

// The transaction and protocol ids of a frame, for the texts.
inline unsigned MbapTransaction(const uint8_t* frame) { return static_cast<unsigned>(frame[0] << 8 | frame[1]); }
inline unsigned MbapProtocol(const uint8_t* frame) { return static_cast<unsigned>(frame[2] << 8 | frame[3]); }

// Writes the MBAP header for a PDU of pdu_length bytes into out.
void PutMbapHeader(uint8_t* out, uint16_t transaction, uint8_t unit, size_t pdu_length);
