// A small blocking serial layer with explicit time-outs, for the terminal
// emulator and the firmware download, which use a port directly without a
// link. Runs entirely on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

namespace serial {
class SerialPort;
}

// Status codes.
inline constexpr int kSioOk = 0;
inline constexpr int kSioNoMemory = 7;
inline constexpr int kSioTimeout = 128;        // fewer bytes than asked
inline constexpr int kSioInvalidHandle = 132;  // also: the port could not be closed
inline constexpr int kSioNotFound = 133;
inline constexpr int kSioEndOfFile = 140;
inline constexpr int kSioAccessDenied = 142;   // no permission, or in use
inline constexpr int kSioFailure = 147;

// Time-outs in milliseconds. A read ends after read_interval without a byte
// once one has come (0: no interval limit) and after
// read_total_multiplier x count + read_total_constant in all (both 0: no
// total limit). Writes likewise with the write pair.
struct SioTimeouts {
  uint32_t read_interval = 0;
  uint32_t read_total_multiplier = 0;
  uint32_t read_total_constant = 0;
  uint32_t write_total_multiplier = 0;
  uint32_t write_total_constant = 0;
};

struct SioPort {
  std::unique_ptr<serial::SerialPort> port;
  uint64_t transferred = 0;  // bytes read and written since the open
  SioTimeouts timeouts;
  ~SioPort();
};

// Opens a port by name (a device path, or a Windows-style name such as com1,
// which is upper-cased). The mode bits (1 read, 2 write) are accepted for
// compatibility; the port is always opened for both, and exclusively.
int SioOpen(const char* name, int mode, int ignored, SioPort** out);

// Line settings: baud rate; data bits 5 to 8; 2 stop bits when stop_bits is
// 2, else 1; parity code 0 none, 1 even, 2 odd, 5 space, 6 mark (others keep
// the parity); options bit 0 XON/XOFF both ways, bit 1 CTS flow control with
// RTS handshaking (else RTS on). A port that refuses the settings ends the
// program after giving the terminal back, with a message and exit code 1.
int _setuart(SioPort* port, long baud, int data_bits, int stop_bits, int parity, int options);

// timeout: -1 no total time-out, 0 about 1 ms, else units of 10 ms.
// *done gets the bytes moved; 128 when fewer than count.
int SioRead(SioPort* port, int ignored1, int ignored2, long timeout, void* buffer,
            unsigned count, unsigned* done);
int SioWrite(SioPort* port, int ignored1, int ignored2, long timeout, const void* buffer,
             unsigned count, unsigned* done);

// Closes the port and frees the object.
int SioClose(SioPort* port);
