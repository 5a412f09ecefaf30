#include "common/serial/serial_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/serial/pty.h"

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

struct PtyPair {
  std::unique_ptr<Pty> pty;
  std::unique_ptr<SerialPort> port;  // ours, opened by path
  std::unique_ptr<SerialPort> peer;  // the far end, on the master side

  PtyPair() {
    std::string error;
    pty = Pty::Create(&error);
    EXPECT_TRUE(pty) << error;
    if (!pty) return;
    port = SerialPort::Open(pty->SlavePath(), &error);
    EXPECT_TRUE(port) << error;
    peer = pty->OpenMaster(&error);
    EXPECT_TRUE(peer) << error;
  }
};

TEST(SerialPort, BytesTravelBothWaysUntranslated) {
  PtyPair p;
  ASSERT_TRUE(p.port && p.peer);
  // CR, LF, XON/XOFF and NUL must pass untouched in raw mode.
  const uint8_t out[] = {0x10, 0x02, '\r', '\n', 0x11, 0x13, 0x00, 0xFF};
  ASSERT_EQ(p.port->Write(out, sizeof out), 8);
  uint8_t in[16] = {};
  ASSERT_EQ(p.peer->Read(in, sizeof out, 0, 1000), 8);
  EXPECT_EQ(0, memcmp(in, out, sizeof out));

  ASSERT_EQ(p.peer->Write(out, sizeof out), 8);
  ASSERT_EQ(p.port->Read(in, sizeof out, 0, 1000), 8);
  EXPECT_EQ(0, memcmp(in, out, sizeof out));
}

TEST(SerialPort, ReadEndsAfterIntervalWithoutBytes) {
  PtyPair p;
  ASSERT_TRUE(p.port && p.peer);
  std::thread writer([&] {
    const uint8_t a[] = {1, 2, 3};
    p.peer->Write(a, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    p.peer->Write(a, 3);
  });
  uint8_t in[10];
  auto t0 = Clock::now();
  int n = p.port->Read(in, sizeof in, 30, -1);
  long ms = ElapsedMs(t0);
  EXPECT_EQ(n, 3);
  EXPECT_GE(ms, 25);
  EXPECT_LT(ms, 180);  // well before the second burst
  writer.join();
  EXPECT_EQ(p.port->Read(in, sizeof in, 30, 1000), 3);
}

TEST(SerialPort, IntervalDoesNotStartBeforeTheFirstByte) {
  PtyPair p;
  ASSERT_TRUE(p.port && p.peer);
  uint8_t in[4];
  auto t0 = Clock::now();
  EXPECT_EQ(p.port->Read(in, sizeof in, 10, 120), 0);
  long ms = ElapsedMs(t0);
  EXPECT_GE(ms, 115);
  EXPECT_LT(ms, 600);
  // A zero total only takes what is there.
  t0 = Clock::now();
  EXPECT_EQ(p.port->Read(in, sizeof in, 0, 0), 0);
  EXPECT_LT(ElapsedMs(t0), 50);
}

TEST(SerialPort, WritesTakeTheLineTimeOfTheirBaudRate) {
  struct Case {
    int baud;
    Parity parity;
    int bytes;
    long line_ms;  // bytes x bits per character / baud
  };
  const Case cases[] = {
      {9600, Parity::Even, 96, 110},   // 11 bits a character
      {19200, Parity::Even, 96, 55},
      {9600, Parity::None, 48, 50},    // 10 bits a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    PtyPair p;
    ASSERT_TRUE(p.port && p.peer);
    LineSettings s;
    s.baud = c.baud;
    s.parity = c.parity;
    ASSERT_TRUE(p.port->Configure(s)) << p.port->LastError();
    std::vector<uint8_t> data(c.bytes, 0x55);
    auto t0 = Clock::now();
    ASSERT_EQ(p.port->Write(data.data(), data.size()), c.bytes);
    long ms = ElapsedMs(t0);
    EXPECT_GE(ms, c.line_ms - 1);
    EXPECT_LT(ms, c.line_ms + 150);
    // One byte at a time adds up the same way: this is what spaces out the
    // enquiries of a transmitter that counts fill bytes.
    t0 = Clock::now();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p.port->Write(data.data(), 1), 1);
    EXPECT_GE(ElapsedMs(t0), c.line_ms * 10 / c.bytes - 1);
  }
}

TEST(SerialPort, ByteTimeCountsStartParityAndStopBits) {
  LineSettings s;
  s.baud = 9600;
  EXPECT_EQ(ByteTimeMicros(s), 1146);  // 8E1: 11 bits
  s.parity = Parity::None;
  s.stop_bits = 2;
  s.data_bits = 7;
  EXPECT_EQ(ByteTimeMicros(s), 1042);  // 7N2: 10 bits
}

TEST(SerialPort, CloseEndsAReadBlockedOnAnotherThread) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  int result = 0;
  std::thread reader([&] {
    uint8_t in[8];
    result = p.port->Read(in, sizeof in, 0, -1);  // no limit at all
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = Clock::now();
  p.port->Close();
  reader.join();
  EXPECT_LT(ElapsedMs(t0), 500);
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(p.port->IsOpen());
  uint8_t b = 0;
  EXPECT_EQ(p.port->Write(&b, 1), -1);
}

TEST(SerialPort, SecondOpenOfTheSamePortIsBusyUntilClosed) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  std::string error;
  OpenError why = OpenError::None;
  EXPECT_FALSE(SerialPort::Open(p.pty->SlavePath(), &error, &why));
  EXPECT_EQ(why, OpenError::Busy);
  EXPECT_NE(error.find("busy"), std::string::npos) << error;
  p.port->Close();
  EXPECT_TRUE(SerialPort::Open(p.pty->SlavePath(), &error, &why)) << error;
}

TEST(SerialPort, OpenFailuresSayWhatToDo) {
  std::string error;
  OpenError why = OpenError::None;
  EXPECT_FALSE(SerialPort::Open("/dev/ttyNoSuchPort9", &error, &why));
  EXPECT_EQ(why, OpenError::NotFound);
  EXPECT_EQ(error, "No such serial device: /dev/ttyNoSuchPort9");

  EXPECT_FALSE(SerialPort::Open("/dev/null", &error, &why));
  EXPECT_EQ(why, OpenError::Other);
  EXPECT_NE(error.find("not a serial device"), std::string::npos) << error;
}

TEST(SerialPort, VanishedDeviceFailsWithoutSpinning) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  p.peer.reset();
  p.pty.reset();  // the far end disappears like an unplugged adapter
  uint8_t in[4];
  auto t0 = Clock::now();
  EXPECT_EQ(p.port->Read(in, sizeof in, 0, -1), -1);
  EXPECT_LT(ElapsedMs(t0), 500);
  EXPECT_NE(p.port->LastError().find("unplugged"), std::string::npos) << p.port->LastError();
  // A caller that keeps trying is slowed down, not fed instant failures.
  t0 = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.port->Read(in, sizeof in, 0, -1), -1);
  EXPECT_GE(ElapsedMs(t0), 100);
  EXPECT_EQ(p.port->Write(in, 1), -1);
}

TEST(SerialPort, AcceptsEveryRateOfTheSetupForms) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  for (int baud : {50, 75, 110, 135, 150, 300, 600, 1200, 1800, 2400, 3600, 4800, 7200,
                   9600, 14400, 19200}) {
    LineSettings s;
    s.baud = baud;
    EXPECT_TRUE(p.port->Configure(s)) << baud << ": " << p.port->LastError();
    EXPECT_EQ(p.port->Settings().baud, baud);
  }
  LineSettings bad;
  bad.data_bits = 9;
  EXPECT_FALSE(p.port->Configure(bad));
  EXPECT_EQ(p.port->Settings().data_bits, 8);
}

TEST(SerialPort, ToggleRtsFallsBackToRtsOnWithoutRs485) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  LineSettings s;
  s.rts = RtsMode::Toggle;
  s.parity = Parity::Unchanged;
  EXPECT_TRUE(p.port->Configure(s)) << p.port->LastError();
  EXPECT_FALSE(p.port->Rs485Active());
  EXPECT_EQ(p.port->Settings().parity, Parity::Even);
}

TEST(Pty, SymlinkNamesTheSlaveUntilThePairGoes) {
  std::string link = "/tmp/vant_pty_link_" + std::to_string(getpid());
  std::string error;
  auto pty = Pty::Create(&error, link);
  ASSERT_TRUE(pty) << error;
  EXPECT_EQ(pty->Path(), link);
  auto port = SerialPort::Open(link, &error);
  ASSERT_TRUE(port) << error;
  const uint8_t b = 0x42;
  ASSERT_EQ(port->Write(&b, 1), 1);
  uint8_t in = 0;
  ASSERT_EQ(::read(pty->master_fd(), &in, 1), 1);
  EXPECT_EQ(in, 0x42);
  port.reset();
  pty.reset();
  EXPECT_NE(access(link.c_str(), F_OK), 0);

  // A file that happens to have the name is never replaced or removed.
  { std::ofstream(link) << "keep"; }
  EXPECT_FALSE(Pty::Create(&error, link));
  EXPECT_NE(error.find("exists"), std::string::npos) << error;
  std::string kept;
  std::ifstream(link) >> kept;
  EXPECT_EQ(kept, "keep");
  ::unlink(link.c_str());
}

TEST(SerialPort, FlushInputDropsWhatWasReceived) {
  PtyPair p;
  ASSERT_TRUE(p.port && p.peer);
  const uint8_t junk[] = {1, 2, 3};
  p.peer->Write(junk, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  p.port->FlushInput();
  uint8_t in[4];
  EXPECT_EQ(p.port->Read(in, sizeof in, 0, 50), 0);
}

}  // namespace
}  // namespace serial
