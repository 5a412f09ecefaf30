// The Modbus TCP reply reader: a byte stream cut into MBAP frames by their
// length fields, each matched against the request that waits (transaction,
// protocol, unit) and its PDU checked. The input chooses the request (its
// first five bytes: function, count, transaction, unit); the rest is what
// the server sent. The stream is read twice, as it would arrive in one
// piece and byte by byte: both must give the same verdict. No frame may
// pass the buffer, and a reply taken must be the request's own.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/modbus/mbap_frame.h"
#include "vantsw/comm/modbus/modbus_request.h"

namespace {

struct Verdict {
  int frames = 0;  // whole frames read, the answer included
  bool answered = false;
  bool lost_boundaries = false;
  MbapMatch match = MbapMatch::kEarlier;
  ModbusReplyCause cause = ModbusReplyCause::kOk;
  bool operator==(const Verdict& o) const {
    return frames == o.frames && answered == o.answered && lost_boundaries == o.lost_boundaries &&
           match == o.match && cause == o.cause;
  }
};

unsigned Word(const uint8_t* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// Reads the stream as the link does: frames until one that is not a late
// reply to an earlier request, or until the stream ends.
Verdict Read(const ModbusRequest& r, uint16_t transaction, uint8_t unit, const uint8_t* data, size_t size,
             size_t piece) {
  Verdict v;
  MbapReader reader;
  size_t at = 0;
  while (at < size) {
    const size_t n = std::min({piece, reader.Missing(), size - at});
    fuzz::Check(n > 0, "a frame in progress always wants more bytes");
    std::memcpy(reader.Cursor(), data + at, n);
    at += n;
    const MbapReader::Step step = reader.Took(n);
    if (step == MbapReader::Step::kMore) continue;
    if (step != MbapReader::Step::kFrame) {
      fuzz::Check(reader.LengthField() < 2 || 6 + reader.LengthField() > kModbusTcpReceiveSize,
                  "only a length field out of range loses the boundaries");
      v.lost_boundaries = true;
      return v;
    }
    ++v.frames;
    const uint8_t* frame = reader.Frame();
    const size_t length = reader.Length();
    fuzz::Check(length >= kMbapHeaderSize + 1 && length <= kModbusTcpReceiveSize, "a frame fits its buffer");
    fuzz::Check(length == 6 + Word(frame + 4), "a frame is as long as its length field says");
    v.match = MatchMbapFrame(frame, transaction, unit);
    if (v.match == MbapMatch::kEarlier) {
      reader.Reset();
      continue;
    }
    v.answered = true;
    if (v.match != MbapMatch::kAnswer) return v;
    fuzz::Check(Word(frame) == transaction && Word(frame + 2) == 0 && frame[6] == unit,
                "the answer carries the request's transaction, protocol 0 and unit");
    // An exact-size copy, so that any read past the reply is caught.
    const std::vector<uint8_t> pdu(frame + kMbapHeaderSize, frame + length);
    const ModbusReplyCheck c = CheckModbusReply(r, pdu.data(), pdu.size());
    v.cause = c.cause;
    if (c.cause == ModbusReplyCause::kOk) {
      fuzz::Check(pdu.size() == ModbusReplyPduLength(r), "a reply that passes has the reply's size");
      if (r.IsRead()) {
        std::vector<uint16_t> out(static_cast<size_t>(r.count));
        CopyModbusValues(pdu.data(), r.count, out.data());
      } else {
        const size_t echo = r.function == kModbusWriteFileRecord ? 5 : 1;
        fuzz::Check(Word(pdu.data() + echo) == static_cast<unsigned>(r.first - 1) &&
                        Word(pdu.data() + echo + 2) == static_cast<unsigned>(r.count),
                    "a write reply that passes echoes this write's register and count");
      }
    }
    return v;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static const uint8_t kFunctions[] = {kModbusReadHolding, kModbusReadInput, kModbusWriteMultiple,
                                       kModbusWriteFileRecord};
  ModbusRequest r;
  r.function = kFunctions[data[0] & 3];
  r.first = 1 + (data[0] >> 2);
  r.count = 1 + data[1] % 124;
  std::vector<uint16_t> values(static_cast<size_t>(r.count), 0x1234);
  r.values = values.data();
  const auto transaction = static_cast<uint16_t>(data[2] << 8 | data[3]);
  const uint8_t unit = data[4];

  const Verdict whole = Read(r, transaction, unit, data + 5, size - 5, size);
  const Verdict bytewise = Read(r, transaction, unit, data + 5, size - 5, 1);
  fuzz::Check(whole == bytewise, "the verdict does not depend on how the stream arrives");
  return 0;
}
