// The Sy/Max character machines: frames per second from one link's transmit
// machine into another link's receive machine, acknowledgements going back
// the same way, all in memory (no port, no thread). The reader thread runs
// these machines for every byte on the line, so they must stay far faster
// than any line rate; bytes/s here is the ceiling of the link layer.
#include <benchmark/benchmark.h>

#include <mutex>

#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

namespace {

// Two ends of a line, each a handle without port or thread.
class Line {
 public:
  explicit Line(bool crc) {
    ResetLinkState();
    AddBuffersToPool(4);
    for (LinkHandle*& h : ends_) {
      h = new LinkHandle;
      if (crc) h->tx_flags |= kTxCrc;
    }
  }
  ~Line() {
    for (LinkHandle* h : ends_) LinkClose(h);
    ResetLinkState();
  }
  LinkHandle& sender() { return *ends_[0]; }
  LinkHandle& receiver() { return *ends_[1]; }

  // Moves what `from` has ready to write into `to`'s receiver, as a port
  // completing one write and one read would. Returns the bytes moved.
  static size_t Carry(LinkHandle& from, LinkHandle& to) {
    uint8_t bytes[kIoBufferSize];
    size_t n;
    {
      std::lock_guard<std::mutex> g(from.lock);
      if (from.chunk_fill == 0) StartTransmitter(from);
      n = from.chunk_fill;
      std::copy(from.chunk, from.chunk + n, bytes);
      TransmitPump(from, n);
    }
    std::lock_guard<std::mutex> g(to.lock);
    for (size_t i = 0; i < n; ++i) ReceiveChar(to, bytes[i]);
    return n;
  }

 private:
  LinkHandle* ends_[2] = {nullptr, nullptr};
};

// One frame of `data_bytes` data bytes (a reply carrying registers; every
// 16th byte a DLE, which travels doubled), carried until the receiver has
// it and the sender has its acknowledgement.
void BM_SyMaxFrameRoundTrip(benchmark::State& state) {
  const int data_bytes = static_cast<int>(state.range(0));
  Line line(state.range(1) != 0);
  LinkHandle& tx = line.sender();
  LinkHandle& rx = line.receiver();
  rx.expected_transaction = 7;
  size_t wire_bytes = 0;
  for (auto _ : state) {
    MessageBuffer* b = TakeFromPool();
    if (!b) return state.SkipWithError("pool empty: a buffer was lost");
    b->route[0] = 0xFF;
    b->route[1] = 0xFF;
    b->data[0] = 0x86;
    b->data[1] = 7;  // transaction
    for (int i = 2; i < data_bytes; ++i) b->data[i] = static_cast<uint8_t>(i % 16 == 0 ? kDLE : i);
    b->length = static_cast<uint16_t>(data_bytes);
    SendMessage(&tx, b);

    MessageBuffer* got = nullptr;
    int rounds = 0;
    // Until the frame arrived and the sender has dropped it (acknowledged).
    while (!got || tx.tx_msg != nullptr) {
      if (++rounds > 10000) return state.SkipWithError("frame never completed");
      wire_bytes += Line::Carry(tx, rx);
      wire_bytes += Line::Carry(rx, tx);
      if (!got) got = WaitReply(&rx, 0);
    }
    if (got->length != data_bytes) return state.SkipWithError("frame damaged");
    PutToPool(got);
  }
  state.SetItemsProcessed(state.iterations());  // frames
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["wire_bytes/s"] =
      benchmark::Counter(static_cast<double>(wire_bytes), benchmark::Counter::kIsRate);
}
// A read request (6 bytes), a map-entry write (16) and a full 64-register
// reply (132); checksum and CRC.
BENCHMARK(BM_SyMaxFrameRoundTrip)
    ->ArgNames({"data_bytes", "crc"})
    ->ArgsProduct({{6, 16, 132}, {0, 1}});

}  // namespace
