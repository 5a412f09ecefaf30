#pragma once
// What the module does with a Sy/Max message: register reads and writes in
// short and extended opcodes and the Modbus read of input registers carried
// inside a Sy/Max message. Replies go back along the reversed route.

#include <optional>
#include <string>

#include "vantsim/register_image.h"
#include "vantsim/request_log.h"
#include "vantsim/symax/slave_link.h"

namespace vantsim::symax {

// Opcodes on the wire.
inline constexpr std::uint8_t kOpReadShort = 0x00, kOpWriteShort = 0x02,
                              kOpWriteExtended = 0x1E, kOpReadExtended = 0x20,
                              kOpTunnel = 0x22, kOpWriteReply = 0x80,
                              kOpReadReply = 0x86, kOpReadReplyExtended = 0x90,
                              kOpWriteReplyExtended = 0x92, kOpErrorReply = 0xA2;

// Sy/Max error codes beyond those of the register image.
inline constexpr int kErrIllegalOpcode = 1;
inline constexpr int kErrMalformed = 2;  // "Illegal Intermediate Code"
inline constexpr int kErrIllegalRoute = 29;

class SymaxServer {
 public:
  SymaxServer(RegisterImage& image, RequestLog* log) : image_(image), log_(log) {}

  std::optional<Frame> Handle(const Frame& request);

 private:
  RegisterImage& image_;
  RequestLog* log_;
};

// The route characters as drops ("105,5*,12", * for bit 7 on the first
// digit), or nothing when they are not pairs of hexadecimal digits.
std::optional<std::string> DescribeRoute(const std::vector<std::uint8_t>& route);

}  // namespace vantsim::symax
