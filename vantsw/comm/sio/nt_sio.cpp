/*
 * Provides blocking serial port access on top of serial::SerialPort. Callers first use SioOpen,
 * which allocates a SioPort, opens the normalized name and turns open failures into status codes.
 * They then call _setuart, which takes the port's current line settings, overlays the caller's
 * choices and applies them. It ends the program if the port refuses them or the handle is bad.
 * SioRead and SioWrite next turn the caller's time-out into a total constant, which they store in
 * the port's SioTimeouts. They combine it with the stored multiplier and interval into
 * milliseconds for the port. A short transfer still reports its byte count and adds it to the
 * running total. SioClose closes the port and frees the object.
 */
#include "vantsw/comm/sio/nt_sio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "common/serial/serial_port.h"
#include "vantsw/ui/screen.h"

namespace {

// Settings a port refuses leave nothing sensible to do for the terminal or
// the download; the message must be readable, so the screen goes first.
[[noreturn]] void SioFatal(const char* format, long code, const std::string& why) {
  ScreenExit();
  // Each caller's format contains one %ld, which receives the code.
  std::printf(format, code);
  if (!why.empty()) std::printf("%s\n", why.c_str());
  std::fflush(stdout);
  std::exit(1);
}

uint32_t TotalConstant(long timeout) {
  // -1 gives 0. With a zero multiplier, TotalMs then reports no total limit.
  if (timeout == -1) return 0;
  if (timeout == 0) return 1;
  // A timeout of 50 becomes 500 ms.
  return static_cast<uint32_t>(timeout) * 10;
}

// A total of 0 with multiplier 0 means no total limit, as the interval 0
// means no interval limit.
int TotalMs(uint32_t multiplier, uint32_t constant, unsigned count) {
  if (multiplier == 0 && constant == 0) return -1;
  // For example, multiplier 0, constant 500 and count 10 give 500 ms.
  return static_cast<int>(multiplier * count + constant);
}

}  // namespace

// The destructor is defined here, where SerialPort is a complete type, because the unique_ptr
// member needs that type complete in order to destroy it.
SioPort::~SioPort() = default;

int SioOpen(const char* name, int /*mode*/, int /*ignored*/, SioPort** out) {
  // *out is cleared first, so every failure path leaves it null.
  if (out) *out = nullptr;
  if (!name || !out) return kSioFailure;
  // With nothrow, a failed allocation returns kSioNoMemory instead of throwing.
  SioPort* sio = new (std::nothrow) SioPort;
  if (!sio) return kSioNoMemory;
  serial::OpenError why = serial::OpenError::None;
  sio->port = serial::SerialPort::Open(serial::NormalizePortName(name), nullptr, &why);
  if (!sio->port) {
    delete sio;
    // A busy port and a denied one both map to kSioAccessDenied; every other reason maps to
    // kSioFailure.
    switch (why) {
      case serial::OpenError::NotFound: return kSioNotFound;
      case serial::OpenError::AccessDenied:
      case serial::OpenError::Busy: return kSioAccessDenied;
      default: return kSioFailure;
    }
  }
  // A fresh POSIX port has no time-outs of its own: all zero, like a port
  // whose reads wait for the full count.
  sio->timeouts = SioTimeouts{};
  *out = sio;
  return kSioOk;
}

int _setuart(SioPort* sio, long baud, int data_bits, int stop_bits, int parity, int options) {
  if (!sio || !sio->port || !sio->port->IsOpen())
    SioFatal("GetCommState (in _setuart (in nt_sio.c)) returned failure: %ld\n", EBADF, "");
  // Starting from the port's current settings keeps every field this call does not set.
  serial::LineSettings s = sio->port->Settings();
  s.baud = static_cast<int>(baud);
  switch (parity) {
    case 0: s.parity = serial::Parity::None; s.parity_check = false; break;
    case 1: s.parity = serial::Parity::Even; s.parity_check = true; break;
    case 2: s.parity = serial::Parity::Odd; s.parity_check = true; break;
    case 5: s.parity = serial::Parity::Space; s.parity_check = true; break;
    case 6: s.parity = serial::Parity::Mark; s.parity_check = true; break;
    // Codes 3 and 4, and any other unlisted code, leave the parity and parity_check as they were
    // read.
    default: s.parity = serial::Parity::Unchanged; break;
  }
  s.xon_xoff = (options & 1) != 0;
  s.cts_flow = (options & 2) != 0;
  // With options 3, XON/XOFF and CTS flow are both on, and RTS handshakes.
  s.rts = (options & 2) ? serial::RtsMode::Handshake : serial::RtsMode::On;
  s.data_bits = data_bits;
  // Any value other than 2, including 0, gives one stop bit.
  s.stop_bits = stop_bits == 2 ? 2 : 1;
  // errno is cleared so that a stale value is not reported. If Configure sets no errno, EINVAL is
  // reported instead.
  errno = 0;
  if (!sio->port->Configure(s))
    SioFatal("SetCommState (in _setuart (in nt_sio.c)) returned failure: %ld\n",
             errno ? errno : EINVAL, sio->port->LastError());
  return 0;
}

int SioRead(SioPort* sio, int, int, long timeout, void* buffer, unsigned count, unsigned* done) {
  if (done) *done = 0;
  if (!sio || !sio->port || !sio->port->IsOpen()) return kSioInvalidHandle;
  // This constant stays stored in the port, so the most recent call decides it. The interval and
  // the multiplier keep whatever values the port already holds.
  sio->timeouts.read_total_constant = TotalConstant(timeout);
  const SioTimeouts& t = sio->timeouts;
  int n = sio->port->Read(static_cast<uint8_t*>(buffer), count,
                          static_cast<int>(t.read_interval),
                          TotalMs(t.read_total_multiplier, t.read_total_constant, count));
  // On a failed read, *done stays 0 and transferred is not changed.
  if (n < 0) return kSioFailure;
  sio->transferred += static_cast<unsigned>(n);
  if (done) *done = static_cast<unsigned>(n);
  // For example, asking for 10 bytes and getting 4 sets *done to 4 and returns kSioTimeout.
  return static_cast<unsigned>(n) < count ? kSioTimeout : kSioOk;
}

int SioWrite(SioPort* sio, int, int, long timeout, const void* buffer, unsigned count,
             unsigned* done) {
  if (done) *done = 0;
  if (!sio || !sio->port || !sio->port->IsOpen()) return kSioInvalidHandle;
  sio->timeouts.write_total_constant = TotalConstant(timeout);
  const SioTimeouts& t = sio->timeouts;
  // Writes take no interval limit, only a total one.
  int n = sio->port->Write(static_cast<const uint8_t*>(buffer), count,
                           TotalMs(t.write_total_multiplier, t.write_total_constant, count));
  if (n < 0) return kSioFailure;
  sio->transferred += static_cast<unsigned>(n);
  if (done) *done = static_cast<unsigned>(n);
  return static_cast<unsigned>(n) < count ? kSioTimeout : kSioOk;
}

int SioClose(SioPort* sio) {
  if (!sio) return kSioInvalidHandle;
  // The port is closed before the object, and the port with it, is deleted. kSioOk is returned
  // whatever Close did.
  if (sio->port) sio->port->Close();
  delete sio;
  return kSioOk;
}
