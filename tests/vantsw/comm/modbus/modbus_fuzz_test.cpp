// Random line noise into the RTU and ASCII receivers, with silences at
// random places: nothing may overrun a buffer (the sanitizers watch), no
// buffer may be lost, and a good reply afterwards must still get through.
#include <gtest/gtest.h>

#include <random>

#include "modbus_machine.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

namespace {

TEST(ModbusReceiverFuzzTest, NoiseLosesNoBufferAndTheNextReplyGetsThrough) {
  for (int type : {kLinkModbusRtu, kLinkModbusAscii}) {
    SCOPED_TRACE(type);
    std::mt19937 rng(1234 + type);
    for (int round = 0; round < 200; ++round) {
      ModbusMachine m(type);
      {
        std::lock_guard<std::mutex> g(m.h->lock);
        m.h->reply_expected = 1;
      }
      const int n = static_cast<int>(rng() % 1200);
      mbwire::Bytes noise;
      for (int i = 0; i < n; ++i) {
        // ASCII noise made mostly of its own alphabet, to reach deep states.
        const uint32_t r = rng();
        noise.push_back(type == kLinkModbusAscii && r % 3 ? static_cast<uint8_t>(":0123456789ABCDEF\r\n"[r % 19])
                                                          : static_cast<uint8_t>(r));
        if (r % 97 == 0) {
          m.Feed(noise);
          noise.clear();
          m.Silence();
        }
      }
      m.Feed(noise);
      m.Silence();
      DiscardReplies(m.h);
      {
        std::lock_guard<std::mutex> g(m.h->lock);
        m.h->reply_expected = 0;
      }
      // An ASCII frame still open holds its buffer until its end or a colon.
      ASSERT_EQ(PoolSize() + (m.h->rx_msg ? 1 : 0), 3) << "round " << round;

      const mbwire::Bytes body = {1, 0x03, 0x02, 0x12, 0x34};
      m.script = [&](const mbwire::Bytes&) {
        return std::vector<mbwire::Bytes>{type == kLinkModbusRtu ? mbwire::Rtu(body) : mbwire::Ascii(body)};
      };
      uint16_t v = 0;
      ASSERT_EQ(LinkReadRegisters(m.h, 1, 1, &v), 1) << "round " << round << ": " << LinkLastError(m.h);
      EXPECT_EQ(v, 0x1234);
    }
  }
}

}  // namespace
