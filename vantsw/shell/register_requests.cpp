#include "vantsw/shell/register_requests.h"

#include <algorithm>

#include "vantsw/comm/gateway/gateway_commands.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_handle.h"

namespace {

// The entry points refuse more.
constexpr int kMostPerRequest = 128;
// Modbus: read holding or input registers 1..125, write multiple registers
// 1..123; the write of input registers carries 2 x count + 7 bytes in a
// request data length that may not exceed 0xF5.
constexpr int kModbusMostRead = 125;
constexpr int kModbusMostWrite = 123;
constexpr int kModbusMostWriteInput = 119;
// A gateway's read reply is one line in a message buffer: up to five digits
// and a separator a value, and the line's end.
constexpr int kGatewayMostRead = static_cast<int>(kDataAreaSize / 6);

bool IsModbus(int link_type) {
  return link_type == kLinkModbusRtu || link_type == kLinkModbusAscii || link_type == kLinkModbusTcp;
}

std::vector<RegisterRun> Even(int first, int count, int most) {
  std::vector<RegisterRun> runs;
  for (int done = 0; done < count; done += most)
    runs.push_back({first + done, std::min(most, count - done), static_cast<std::size_t>(done)});
  return runs;
}

int MostPerWrite(int link_type, RegisterSet set) {
  if (IsModbus(link_type)) return set == RegisterSet::kInput ? kModbusMostWriteInput : kModbusMostWrite;
  return kMostPerRequest;
}

}  // namespace

bool LinkCanRead(int link_type, RegisterSet set) {
  if (set == RegisterSet::kHolding) return true;  // a missing link is found when it opens
  // Sy/Max carries the input-register read as a tunnelled Modbus request;
  // a gateway has no such command.
  return link_type == kLinkSyMax || IsModbus(link_type);
}

bool LinkCanWrite(int link_type, RegisterSet set) {
  if (set == RegisterSet::kHolding) return true;  // a missing link is found when it opens
  return IsModbus(link_type);
}

int MostRegistersPerRead(int link_type, RegisterSet set) {
  if (link_type == kLinkGateway) return kGatewayMostRead;
  // The tunnelled read is a Modbus request too.
  if (IsModbus(link_type) || set == RegisterSet::kInput) return kModbusMostRead;
  return kMostPerRequest;
}

std::vector<RegisterRun> PlanReads(int link_type, RegisterSet set, int first, int count) {
  return Even(first, count, MostRegistersPerRead(link_type, set));
}

std::vector<RegisterRun> PlanWrites(int link_type, RegisterSet set, int first, const std::vector<uint16_t>& values) {
  const int count = static_cast<int>(values.size());
  if (link_type != kLinkGateway) return Even(first, count, MostPerWrite(link_type, set));
  std::vector<RegisterRun> runs;
  for (int done = 0; done < count;) {
    int n = std::min(kMostPerRequest, count - done);
    while (n > 1 && WriteCommand(first + done, n, values.data() + done).size() > kDataAreaSize) --n;
    runs.push_back({first + done, n, static_cast<std::size_t>(done)});
    done += n;
  }
  return runs;
}
