/*
 * Exercises SerialPort over pseudo-terminals, where PtyPair opens our end by the slave path and
 * the far end on the master side. Read takes a byte count, a gap between bytes and an overall
 * limit in milliseconds, with -1 meaning no overall limit. Write is paced to the line time that
 * Configure's baud rate and parity imply, and WriteNow and LineFreeAt expose that clock without
 * waiting. Other tests check exclusive open, open error kinds, Close waking a blocked reader,
 * failure after the far end vanishes, restoring the device's termios on Close, and the RS-485
 * settings built for toggled RTS.
 */
#include "common/serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/serial/pty.h"

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so wall-clock changes during a test cannot shift the timings checked.
long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// If a step fails, EXPECT records why and the later members stay null, which is why every test
// asserts on them before use.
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
  // Raw mode makes both directions carry the same eight bytes: no CR/LF mapping, no flow-control
  // bytes eaten and no NUL dropped.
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
  // Trace: the first 3 bytes arrive at once, then 30 ms pass with nothing new, so Read returns 3
  // after about 30 ms. This is well before the second burst at 200 ms, even though the overall
  // limit is none.
  int n = p.port->Read(in, sizeof in, 30, -1);
  long ms = ElapsedMs(t0);
  EXPECT_EQ(n, 3);
  EXPECT_GE(ms, 25);
  EXPECT_LT(ms, 180);  // well before the second burst
  writer.join();
  // The writer has finished by join, so the second burst is already waiting and is returned after
  // one 30 ms gap.
  EXPECT_EQ(p.port->Read(in, sizeof in, 30, 1000), 3);
}

TEST(SerialPort, IntervalDoesNotStartBeforeTheFirstByte) {
  PtyPair p;
  ASSERT_TRUE(p.port && p.peer);
  uint8_t in[4];
  auto t0 = Clock::now();
  // No byte ever arrives, so the 10 ms gap never starts counting and the 120 ms overall limit ends
  // the read with 0.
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
    // Line time worked example: 96 bytes × 11 bits / 9600 baud = 0.11 s = 110 ms. At 19200 baud
    // the same count takes 55 ms, and 48 × 10 / 9600 gives 50 ms.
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
    // Configure must come before the timed write so that pacing uses this case's baud rate and
    // parity rather than the defaults.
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
    // Integer bound for ten one-byte writes at 9600 even parity: 110 × 10 / 96 = 11, minus 1 gives
    // 10 ms. At 19200 it is 4 ms, and with no parity it is 9 ms.
    EXPECT_GE(ElapsedMs(t0), c.line_ms * 10 / c.bytes - 1);
  }
}

TEST(SerialPort, ByteTimeCountsStartParityAndStopBits) {
  LineSettings s;
  s.baud = 9600;
  // The defaults are 8 data bits, even parity and 1 stop bit: 1 + 8 + 1 + 1 = 11 bits at 9600 baud
  // is 1145.8 µs, which comes out as 1146.
  EXPECT_EQ(ByteTimeMicros(s), 1146);  // 8E1: 11 bits
  s.parity = Parity::None;
  s.stop_bits = 2;
  s.data_bits = 7;
  // Start bit + 7 data bits + 2 stop bits = 10 bits, so 10 / 9600 s = 1041.7 µs, reported as 1042.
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
  // Close from this thread must wake the reader that has neither a gap nor an overall limit, or
  // join would hang.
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
  // The first port still holds the device, so this open fails as Busy and its message contains
  // "busy". Once Close releases the device, the same open succeeds.
  EXPECT_FALSE(SerialPort::Open(p.pty->SlavePath(), &error, &why));
  EXPECT_EQ(why, OpenError::Busy);
  EXPECT_NE(error.find("busy"), std::string::npos) << error;
  p.port->Close();
  EXPECT_TRUE(SerialPort::Open(p.pty->SlavePath(), &error, &why)) << error;
}

TEST(SerialPort, OpenFailuresSayWhatToDo) {
  std::string error;
  OpenError why = OpenError::None;
  // A path that does not exist gives NotFound with exactly this message. /dev/null exists but is
  // no terminal, so it gives Other.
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
  // Dropping the master side leaves our slave end with a hang-up, as a pulled USB adapter would.
  p.pty.reset();  // the far end disappears like an unplugged adapter
  uint8_t in[4];
  auto t0 = Clock::now();
  EXPECT_EQ(p.port->Read(in, sizeof in, 0, -1), -1);
  EXPECT_LT(ElapsedMs(t0), 500);
  EXPECT_NE(p.port->LastError().find("unplugged"), std::string::npos) << p.port->LastError();
  // A caller that keeps trying is slowed down, not fed instant failures.
  t0 = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.port->Read(in, sizeof in, 0, -1), -1);
  // Three more failing reads take at least 100 ms in total, so a caller retrying in a loop is
  // throttled rather than spinning.
  EXPECT_GE(ElapsedMs(t0), 100);
  EXPECT_EQ(p.port->Write(in, 1), -1);
}

TEST(SerialPort, AcceptsEveryRateOfTheSetupForms) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  // Every rate in the list must be accepted, and Settings must report it back unchanged.
  for (int baud : {50, 75, 110, 135, 150, 300, 600, 1200, 1800, 2400, 3600, 4800, 7200,
                   9600, 14400, 19200}) {
    LineSettings s;
    s.baud = baud;
    EXPECT_TRUE(p.port->Configure(s)) << baud << ": " << p.port->LastError();
    EXPECT_EQ(p.port->Settings().baud, baud);
  }
  LineSettings bad;
  bad.data_bits = 9;
  // Nine data bits are rejected, and the settings that were in force stay (8 data bits).
  EXPECT_FALSE(p.port->Configure(bad));
  EXPECT_EQ(p.port->Settings().data_bits, 8);
}

TEST(SerialPort, ToggleRtsFallsBackToRtsOnWithoutRs485) {
  PtyPair p;
  ASSERT_TRUE(p.port);
  LineSettings s;
  s.rts = RtsMode::Toggle;
  s.parity = Parity::Unchanged;
  // A pty has no RS-485 support: Configure still succeeds, but with ordinary RTS.
  // Parity::Unchanged leaves the parity the port already had, Even here.
  EXPECT_TRUE(p.port->Configure(s)) << p.port->LastError();
  EXPECT_FALSE(p.port->Rs485Active());
  EXPECT_EQ(p.port->Settings().parity, Parity::Even);
}

TEST(Pty, SymlinkNamesTheSlaveUntilThePairGoes) {
  std::string link = "/tmp/vant_pty_link_" + std::to_string(getpid());
  std::string error;
  // When given a link path, Create makes a symlink to the slave, and Path returns the link instead
  // of the slave name.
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
  // Destroying the Pty removes the link it made.
  pty.reset();
  EXPECT_NE(access(link.c_str(), F_OK), 0);

  // A file that happens to have the name is never replaced or removed.
  { std::ofstream(link) << "keep"; }
  // Create refuses a name that is already taken and reports "exists", and the file's content must
  // survive.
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
  // The pause lets the bytes reach the slave's input queue; flushing earlier could miss them and
  // leave them to be read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  p.port->FlushInput();
  uint8_t in[4];
  EXPECT_EQ(p.port->Read(in, sizeof in, 0, 50), 0);
}

TEST(SerialPort, CloseGivesTheDeviceBackTheSettingsItHadAtOpen) {
  std::string error;
  auto pty = Pty::Create(&error);
  ASSERT_TRUE(pty) << error;
  // Another program's settings: a cooked line at 4800 baud, 7 bits.
  const int other = ::open(pty->SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(other, &before), 0);
  before.c_lflag |= ICANON | ECHO | ISIG;
  before.c_iflag |= ICRNL | IXON;
  before.c_oflag |= OPOST | ONLCR;
  cfsetispeed(&before, B4800);
  cfsetospeed(&before, B4800);
  ASSERT_EQ(tcsetattr(other, TCSANOW, &before), 0);
  // Reading back after tcsetattr records what the terminal actually holds, since tcsetattr can
  // succeed while applying only part of a request.
  ASSERT_EQ(tcgetattr(other, &before), 0);

  auto port = SerialPort::Open(pty->SlavePath(), &error);
  ASSERT_TRUE(port) << error;
  LineSettings s;
  s.baud = 19200;
  s.parity = Parity::None;
  ASSERT_TRUE(port->Configure(s)) << port->LastError();
  termios during{};
  ASSERT_EQ(tcgetattr(other, &during), 0);
  // The other descriptor sees the same terminal, so it shows our raw mode and 19200 baud while the
  // port is open.
  EXPECT_EQ(during.c_lflag & ICANON, 0u);  // ours while open: raw
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B19200));
  // Close must put back the termios captured at Open: cooked flags and 4800 baud, not our raw
  // 19200.
  port->Close();

  termios after{};
  ASSERT_EQ(tcgetattr(other, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));
  ::close(other);
}

TEST(SerialPort, Rs485ForToggleKeepsTheDevicesOwnRtsDelays) {
  struct serial_rs485 device {};
  device.flags = SER_RS485_RTS_AFTER_SEND | SER_RS485_RX_DURING_TX;
  device.delay_rts_before_send = 3;
  device.delay_rts_after_send = 7;
  // The result enables RS-485 with RTS raised while sending and cleared after. Receive-during-send
  // is turned off, and the device's own RTS delays of 3 and 7 carry over.
  struct serial_rs485 rs = Rs485ForToggle(device);
  EXPECT_TRUE(rs.flags & SER_RS485_ENABLED);
  EXPECT_TRUE(rs.flags & SER_RS485_RTS_ON_SEND);
  EXPECT_FALSE(rs.flags & SER_RS485_RTS_AFTER_SEND);  // RTS low between frames
  EXPECT_FALSE(rs.flags & SER_RS485_RX_DURING_TX);     // no echo of our own bytes
  EXPECT_EQ(rs.delay_rts_before_send, 3u);
  EXPECT_EQ(rs.delay_rts_after_send, 7u);
}

TEST(SerialPort, ReadNowTakesWhatHasArrivedAndWriteNowMovesThePacingClock) {
  PtyPair p;
  ASSERT_TRUE(p.port && p.peer);
  uint8_t in[8];
  // ReadNow never waits: an empty queue gives 0, not -1.
  EXPECT_EQ(p.port->ReadNow(in, sizeof in), 0);  // nothing there: no wait, no failure
  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(p.peer->Write(abc, 3), 3);
  int got = 0;
  // Polls up to 200 times, 5 ms apart, because the three bytes may arrive across several calls.
  for (int i = 0; i < 200 && got < 3; ++i) {
    int n = p.port->ReadNow(in + got, sizeof in - static_cast<size_t>(got));
    ASSERT_GE(n, 0);
    got += n;
    if (got < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in), static_cast<size_t>(got)), "abc");

  // Back-to-back writes continue the line's schedule: the clock is where
  // the bytes will have left, whatever the pieces were.
  LineSettings s;
  // 11 bits / 1200 baud = 9166.7 µs, which is 9167 µs.
  s.baud = 1200;  // 11 bits: 9167 us a byte
  ASSERT_TRUE(p.port->Configure(s));
  const long long byte_ns = ByteTimeNanos(s);
  const uint8_t data[10] = {};
  ASSERT_EQ(p.port->WriteNow(data, 4), 4);
  const long long first_end = p.port->LineFreeAt();
  ASSERT_EQ(p.port->WriteNow(data, 6), 6);
  // WriteNow returns without waiting. The 4 bytes take about 36.7 ms of line time, so the second
  // call comes while the line is still busy, and its 6 bytes are scheduled from first_end rather
  // than from now.
  EXPECT_EQ(p.port->LineFreeAt(), first_end + 6 * byte_ns);
  EXPECT_FALSE(p.port->Failed());
}

}  // namespace
}  // namespace serial
