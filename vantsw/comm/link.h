// Register access to the module: the one interface every screen uses.
//
// A caller opens a link, reads or writes runs of 16-bit registers numbered
// from 1, and closes it. Routines return nonzero on success and 0 on failure;
// the reason is then in LinkLastError(). Nothing here draws on the screen.
//
// The handle's contents are in link_handle.h, which only drivers and tests
// need.
#pragma once

#include <cstdint>
#include <string>

struct LinkHandle;

// Link types stored in the handle; each one has a driver (link_drivers.h).
enum : int {
  kLinkSyMax = 1,        // Sy/Max point-to-point, also net-to-net
  kLinkGateway = 2,      // Sy/Max through an ASCII-command gateway
  kLinkModbusRtu = 5,
  kLinkModbusAscii = 6,
  kLinkModbusTcp = 8,
};

// A route as the setup keeps it: a count and up to 8 drops. On Modbus links
// the count word holds the slave address (unit identifier on TCP) instead.
struct LinkRoute {
  uint16_t count = 0;
  uint16_t drops[8] = {};
};

// Called about every 10 ms while a request waits for its reply, on the
// caller's thread; returning 0 aborts the request ("Application idle abort").
using LinkIdleRoutine = int (*)(std::uintptr_t argument);

// Holding (4x) registers first .. first+count-1; count 1 to 128.
int LinkReadRegisters(LinkHandle* h, int first, int count, uint16_t* values);
int LinkWriteRegisters(LinkHandle* h, int first, int count, const uint16_t* values);
// Input (3x) registers. The second argument of the read has no effect.
int LinkReadInputRegisters(LinkHandle* h, int ignored, int first, int count, uint16_t* values);
int LinkWriteInputRegisters(LinkHandle* h, int first, int count, const uint16_t* values);

// The text of the most recent failure, or "Handle not valid".
const char* LinkLastError(const LinkHandle* h);
// The kind of the last request's failure (link_failure.h), kNone after a
// success; kRefused for an invalid handle. code: an exception's code.
enum class LinkFailure;
LinkFailure LinkLastFailure(const LinkHandle* h, unsigned* code = nullptr);
// With a null routine the built-in one (always 1) is restored.
int LinkSetIdleCallback(LinkHandle* h, LinkIdleRoutine routine, std::uintptr_t argument);
// Sy/Max only: crc nonzero selects CRC instead of the checksum, priority
// nonzero the extended opcodes.
int LinkSetOptions(LinkHandle* h, int crc, int priority);
// Stops the reader thread (the port is closed before this returns) and frees
// the handle; the pointer must be forgotten afterwards.
int LinkClose(LinkHandle* h);

// Serial links. The port name is a device path (kept as given) or a
// Windows-style name such as com1, which is upper-cased. On failure the
// result is null and LinkOpenLastError() says why (missing device, busy
// port, no permission, route too long).
LinkHandle* LinkOpenSerial(const std::string& port, bool net_to_net, const LinkRoute& route, bool raw);
LinkHandle* LinkOpenSyMax(const std::string& port, int net_to_net, const LinkRoute& route);
LinkHandle* LinkOpenGateway(const std::string& port, const LinkRoute& route);
LinkHandle* LinkOpenModbusRtu(const std::string& port, int drop);
LinkHandle* LinkOpenModbusAscii(const std::string& port, int drop);
const char* LinkOpenLastError();

// Modbus TCP to host:port with the given unit identifier. The host is a
// name, a dotted IPv4 or an IPv6 address. Connecting gives up after
// kModbusTcpConnectSeconds, or at once when the open idle routine returns 0
// (Esc); null then, with LinkOpenLastError() saying why.
inline constexpr int kModbusTcpConnectSeconds = 3;
LinkHandle* LinkOpenModbusTcp(const std::string& host, int tcp_port, int unit);
// The routine called about every 10 ms while an open waits for the network
// (null: none). ConnectLink sets the link idle routine here.
void LinkSetOpenIdleCallback(LinkIdleRoutine routine, std::uintptr_t argument);

// Line settings of a serial link and, for every link type, the reply timeout
// in wait steps of about 10 ms. Parity code: 0 none, 1 even, 2 odd, 3 space,
// 4 mark, others leave it. Stop bits: 2 means two, anything else one.
// Returns 0 for an invalid handle, or with a text when the port refuses the
// settings; 1 otherwise.
int LinkSetParameters(LinkHandle* h, int baud, int parity, int stop_bits, uint16_t reply_timeout,
                      uint8_t data_bits);
