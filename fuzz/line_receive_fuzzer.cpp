// The receivers of the gateway (line), Modbus RTU and Modbus ASCII framings
// fed arbitrary line bytes, as a slow, noisy or hostile device would send
// them. First byte: bits 0-1 choose the framing (line, RTU, ASCII), bit 2
// whether a request waits for its reply, bits 3-7 how often the line falls
// silent (every n bytes; 0: never), which ends RTU frames. Whatever
// arrives, no buffer may be lost or delivered longer than its data area.
#include <mutex>

#include "fuzz_input.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/link_handle.h"

namespace {

constexpr int kPoolBuffers = 3;

struct Mode {
  int link_type;
  FramingMode framing;
};
constexpr Mode kModes[] = {
    {kLinkGateway, FramingMode::kLine},
    {kLinkModbusRtu, FramingMode::kModbusRtu},
    {kLinkModbusAscii, FramingMode::kModbusAscii},
    {kLinkModbusRtu, FramingMode::kModbusRtu}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ResetLinkState();
  auto* h = new LinkHandle;
  AddBuffersToPool(kPoolBuffers);
  const Mode mode = kModes[data[0] & 3];
  h->link_type = mode.link_type;
  h->framing_mode = mode.framing;
  h->reply_expected = (data[0] & 4) ? 1 : 0;
  const size_t silence_every = data[0] >> 3;
  for (size_t i = 1; i < size; ++i) {
    {
      std::lock_guard<std::mutex> g(h->lock);
      ReceiveChar(*h, data[i]);
      if (silence_every && i % silence_every == 0) LineSilence(*h);
    }
    while (MessageBuffer* b = WaitReply(h, 0)) {
      fuzz::Check(b->length <= kDataAreaSize, "a reply fits its data area");
      PutToPool(b);
    }
  }
  {
    std::lock_guard<std::mutex> g(h->lock);
    LineSilence(*h);
  }
  while (MessageBuffer* b = WaitReply(h, 0)) PutToPool(b);
  LinkClose(h);
  fuzz::Check(PoolSize() == kPoolBuffers, "every buffer returns to the pool");
  ResetLinkState();
  return 0;
}
