// Random line noise mixed with good frames, both directions at once: the
// machines must never lose a buffer, overrun one, or stall.
#include <gtest/gtest.h>

#include <random>

#include "machine_link.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

namespace {

TEST(SyMaxFuzzTest, NoiseNeverLosesOrOverrunsBuffers) {
  for (bool crc : {false, true}) {
    SCOPED_TRACE(crc ? "crc" : "checksum");
    MachineLink link;
    if (crc) link.h->tx_flags |= kTxCrc;
    std::mt19937 rng(crc ? 7 : 11);
    const uint8_t interesting[] = {0x10, 0x01, 0x02, 0x03, 0x05, 0x11, 0x12, 0x15, 0x16, 0xFE, 0xFF, 0x00};
    int delivered = 0;
    for (int i = 0; i < 20000; ++i) {
      unsigned pick = rng() % 100;
      if (pick < 60) {
        link.Feed({interesting[rng() % sizeof interesting]});
      } else if (pick < 90) {
        link.Feed({static_cast<uint8_t>(rng())});
      } else if (pick < 93) {
        wire::Bytes data(rng() % 12 + 2);
        for (uint8_t& b : data) b = static_cast<uint8_t>(rng() % 3 ? rng() : 0x10);
        data[1] = 0;
        link.Feed(wire::Frame(rng() % 2 ? wire::DC1 : wire::DC2, rng() % 2 ? "0A" : "", data, crc));
      } else if (pick < 95 && PoolSize() > 0) {
        link.Queue({0x00, 0x00, 0x10, 0x10, 0x00, 0x00});
      } else {
        link.Wire(rng() % 40);
      }
      while (MessageBuffer* b = WaitReply(link.h, 0)) {
        ++delivered;
        ASSERT_LE(b->length, kDataAreaSize);
        PutToPool(b);
      }
    }
    EXPECT_GT(delivered, 0);
    // With the line quiet, every frame is sent or given up.
    link.Wire();
    EXPECT_EQ(link.h->tx_state, 0);
    EXPECT_TRUE(link.h->send_queue.Empty());
    EXPECT_EQ(PoolSize() + (link.h->rx_msg ? 1 : 0), 3);
  }
}

}  // namespace
