// The checks of a Modbus reply PDU, shared by RTU, ASCII and TCP, fed any
// bytes as the answer to a request chosen by the first two bytes (function
// and count). A reply the checks pass must be as long as the values copied
// from it need; the length told from a header must never exceed the bytes
// a frame can hold.
#include <vector>

#include "fuzz_input.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/modbus/modbus_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const uint8_t kFunctions[] = {kModbusReadHolding, kModbusReadInput, kModbusWriteMultiple,
                                       kModbusWriteFileRecord};
  ModbusRequest r;
  r.function = kFunctions[data[0] & 3];
  r.count = 1 + data[1] % 128;
  std::vector<uint16_t> values(static_cast<size_t>(r.count), 0x1234);
  r.values = values.data();
  uint8_t request[kDataAreaSize];
  BuildModbusPdu(r, request, sizeof request);

  // An exact-size copy, so that any read past the reply is caught.
  const std::vector<uint8_t> pdu(data + 2, data + size);
  for (size_t have = 0; have <= pdu.size(); ++have) {
    const int n = ModbusPduLengthFromHeader(pdu.data(), have);
    fuzz::Check(n <= static_cast<int>(kDataAreaSize) - 2, "a header never announces more than a frame holds with its check");
  }
  const ModbusReplyCheck c = CheckModbusReply(r, pdu.data(), pdu.size());
  if (c.cause == ModbusReplyCause::kOk && r.IsRead()) {
    fuzz::Check(pdu.size() >= 2 + 2 * static_cast<size_t>(r.count), "a passed read reply holds its values");
    std::vector<uint16_t> out(static_cast<size_t>(r.count));
    CopyModbusValues(pdu.data(), r.count, out.data());
  }
  return 0;
}
