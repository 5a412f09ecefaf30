// The Sy/Max character machines fed arbitrary line bytes. First byte:
// options (bit 0 CRC mode, bit 1 a request queued to send, so that
// acknowledgements and replies meet a frame of our own in flight); the
// rest arrives byte by byte, with the transmitter drained every few bytes
// as the port would. Whatever arrives, no buffer may be lost, overrun or
// delivered longer than its data area.
//
// The receivers of the other framings (line, RTU, ASCII) follow the same
// pattern: set h->framing_mode, feed ReceiveChar, end frames with
// ShortReadDone where the framing uses silence, and check the same pool.
#include <algorithm>
#include <mutex>

#include "fuzz_input.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/link_handle.h"

namespace {

constexpr int kPoolBuffers = 3;

void Drain(LinkHandle& h, size_t max) {
  for (size_t sent = 0; sent < max;) {
    if (h.chunk_fill == 0) {
      StartTransmitter(h);
      if (h.chunk_fill == 0) return;
    }
    size_t n = std::min<size_t>(h.chunk_fill, max - sent);
    sent += n;
    TransmitPump(h, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ResetLinkState();
  auto* h = new LinkHandle;
  AddBuffersToPool(kPoolBuffers);
  if (data[0] & 1) h->tx_flags |= kTxCrc;
  if (data[0] & 2) {
    MessageBuffer* b = TakeFromPool();
    b->route[0] = 0xFF;
    b->route[1] = 0xFF;
    const uint8_t request[] = {0x00, 0x00, 0x10, 0x10, 0x00, 0x00};
    std::copy(std::begin(request), std::end(request), b->data);
    b->length = sizeof request;
    SendMessage(h, b);
  }
  int delivered = 0;
  for (size_t i = 1; i < size; ++i) {
    {
      std::lock_guard<std::mutex> g(h->lock);
      ReceiveChar(*h, data[i]);
      if (i % 8 == 0) Drain(*h, 16);
    }
    while (MessageBuffer* b = WaitReply(h, 0)) {
      fuzz::Check(b->length <= kDataAreaSize, "a reply fits its data area");
      ++delivered;
      PutToPool(b);
    }
  }
  {
    std::lock_guard<std::mutex> g(h->lock);
    Drain(*h, 100000);
  }
  while (MessageBuffer* b = WaitReply(h, 0)) PutToPool(b);
  LinkClose(h);
  fuzz::Check(PoolSize() == kPoolBuffers, "every buffer returns to the pool");
  ResetLinkState();
  return 0;
}
