/*
 * Exercises the serial I/O layer against a pseudo-terminal. The fixture opens the slave side
 * through SioOpen and keeps the master as the far end, so reads, writes and line settings can be
 * seen from the other side. The tests cover read timeouts counted in 10 ms units, short and full
 * reads, write pacing, _setuart's parity and flow-control codes, the process exit on refused
 * settings, and the codes returned for a second open, a vanished port, unknown paths and null
 * handles.
 */
#include "vantsw/comm/sio/nt_sio.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/serial/pty.h"
#include "common/serial/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

class SioOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    pty_ = serial::Pty::Create();
    ASSERT_TRUE(pty_);
    peer_ = pty_->OpenMaster();
    ASSERT_TRUE(peer_);
    // SioOpen must succeed and fill sio_; if it does not, sio_ stays null and TearDown skips the
    // close.
    ASSERT_EQ(SioOpen(pty_->SlavePath().c_str(), 3, 0, &sio_), kSioOk);
    ASSERT_NE(sio_, nullptr);
  }
  void TearDown() override {
    // The vanished-port test tears down the pty first, and SioClose must still report success
    // here.
    if (sio_) {
      EXPECT_EQ(SioClose(sio_), kSioOk);
    }
  }
  std::unique_ptr<serial::Pty> pty_;
  std::unique_ptr<serial::SerialPort> peer_;
  SioPort* sio_ = nullptr;
};

TEST_F(SioOverPty, ReadTimeoutsAreTenMillisecondUnits) {
  struct Case {
    long timeout;
    long min_ms, max_ms;
  };
  // Timeout 0 must return within 40 ms; 5 must take at least 50 ms and 12 at least 120 ms, with
  // slack above for scheduling.
  const Case cases[] = {{0, 1, 40}, {5, 50, 250}, {12, 120, 350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    uint8_t buf[4];
    // done starts at 99, so the check below proves that a timeout writes 0 to it rather than
    // leaving it unchanged.
    unsigned done = 99;
    auto t0 = Clock::now();
    EXPECT_EQ(SioRead(sio_, 0, 0, c.timeout, buf, sizeof buf, &done), kSioTimeout);
    long ms = ElapsedMs(t0);
    EXPECT_EQ(done, 0u);
    EXPECT_GE(ms, c.min_ms);
    EXPECT_LT(ms, c.max_ms);
  }
}

TEST_F(SioOverPty, ShortReadIsTimeoutFullReadIsSuccess) {
  const uint8_t reply[] = {'0', '0', '\r'};
  peer_->Write(reply, 3);
  uint8_t buf[7];
  unsigned done = 0;
  // Only 3 of the 7 asked bytes arrive, so this is a timeout that still reports 3. With a timeout
  // of -1 the next call waits for exactly the 3 asked, and transferred counts both calls: 3 + 3.
  EXPECT_EQ(SioRead(sio_, 0, 0, 5, buf, 7, &done), kSioTimeout);
  EXPECT_EQ(done, 3u);
  peer_->Write(reply, 3);
  EXPECT_EQ(SioRead(sio_, 0, 0, -1, buf, 3, &done), kSioOk);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(sio_->transferred, 6u);
}

TEST_F(SioOverPty, WriteReachesThePeerAtTheConfiguredRate) {
  EXPECT_EQ(_setuart(sio_, 19200, 8, 1, 0, 0), 0);
  EXPECT_EQ(sio_->port->Settings().parity, serial::Parity::None);
  const uint8_t cmd[] = {':', 'E', '\r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  unsigned done = 0;
  auto t0 = Clock::now();
  // With a timeout of -1 the write waits until the whole buffer is sent at the line rate: 200 bits
  // / 19200 is about 10.4 ms.
  EXPECT_EQ(SioWrite(sio_, 0, 0, -1, cmd, sizeof cmd, &done), kSioOk);
  EXPECT_GE(ElapsedMs(t0), 10);  // 20 bytes of 10 bits at 19200 baud
  EXPECT_EQ(done, sizeof cmd);
  uint8_t got[20];
  EXPECT_EQ(peer_->Read(got, sizeof got, 0, 500), 20);
  EXPECT_EQ(got[1], 'E');
}

TEST_F(SioOverPty, SetuartMapsParityCodesAndOptions) {
  struct Case {
    int code;
    serial::Parity parity;
  };
  // The order matters: code 3 follows code 6, so the Mark parity that 6 set is what must remain.
  const Case cases[] = {{1, serial::Parity::Even}, {2, serial::Parity::Odd},
                        {5, serial::Parity::Space}, {6, serial::Parity::Mark},
                        {3, serial::Parity::Mark},  // unknown codes keep the parity
                        {0, serial::Parity::None}};
  for (const Case& c : cases) {
    // A last argument of 1 turns on XON/XOFF without CTS; the call below with 2 switches to CTS
    // and turns XON/XOFF off.
    EXPECT_EQ(_setuart(sio_, 9600, 7, 2, c.code, 1), 0);
    EXPECT_EQ(sio_->port->Settings().parity, c.parity) << c.code;
  }
  const serial::LineSettings& s = sio_->port->Settings();
  EXPECT_EQ(s.data_bits, 7);
  EXPECT_EQ(s.stop_bits, 2);
  EXPECT_TRUE(s.xon_xoff);
  EXPECT_FALSE(s.cts_flow);
  // A stop-bit count of 3 is stored as 1 rather than refused.
  _setuart(sio_, 9600, 8, 3, 0, 2);
  EXPECT_EQ(sio_->port->Settings().stop_bits, 1);
  EXPECT_TRUE(sio_->port->Settings().cts_flow);
  EXPECT_FALSE(sio_->port->Settings().xon_xoff);
}

TEST_F(SioOverPty, RefusedSettingsEndTheProgram) {
  // The threadsafe style runs the death test in a freshly executed child process instead of a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The port refuses 9 data bits, and _setuart ends the process with status 1 instead of returning
  // an error.
  EXPECT_EXIT(_setuart(sio_, 9600, 9, 1, 0, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(SioOverPty, SecondOpenIsAccessDeniedAndAVanishedPortFails) {
  SioPort* other = nullptr;
  // The slave is still held by sio_, so a second open is refused and leaves other null.
  EXPECT_EQ(SioOpen(pty_->SlavePath().c_str(), 3, 0, &other), kSioAccessDenied);
  EXPECT_EQ(other, nullptr);
  // Releasing the master and the pty removes the device under the open port. The read then fails
  // instead of timing out, and done is reset to 0.
  peer_.reset();
  pty_.reset();
  uint8_t buf[2];
  unsigned done = 7;
  EXPECT_EQ(SioRead(sio_, 0, 0, 10, buf, 2, &done), kSioFailure);
  EXPECT_EQ(done, 0u);
}

TEST(Sio, OpenAndHandleFailures) {
  // sio starts non-null, so the check below shows that a failed open clears the out pointer.
  SioPort* sio = reinterpret_cast<SioPort*>(1);
  EXPECT_EQ(SioOpen("/dev/ttyNoSuchPort7", 3, 0, &sio), kSioNotFound);
  EXPECT_EQ(sio, nullptr);
  // A Windows-style name is not found. /dev/null exists but is not a serial line, so it gives
  // kSioFailure rather than kSioNotFound.
  EXPECT_EQ(SioOpen("com7", 3, 0, &sio), kSioNotFound);
  EXPECT_EQ(SioOpen("/dev/null", 3, 0, &sio), kSioFailure);
  uint8_t b = 0;
  unsigned done = 0;
  // Null handles are rejected before the buffer or counts are used.
  EXPECT_EQ(SioRead(nullptr, 0, 0, 0, &b, 1, &done), kSioInvalidHandle);
  EXPECT_EQ(SioWrite(nullptr, 0, 0, 0, &b, 1, &done), kSioInvalidHandle);
  EXPECT_EQ(SioClose(nullptr), kSioInvalidHandle);
}

}  // namespace
