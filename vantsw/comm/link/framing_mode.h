// Which character machines a link's reader thread runs. A mode is not a
// link type: a gateway link runs line framing, a Modbus TCP link none.
#pragma once

#include <cstdint>

#include "vantsw/comm/link.h"

enum class FramingMode : uint8_t {
  kNone = 0,  // Modbus TCP: no reader thread, no character machines
  kSyMax = 1,
  kLine = 2,  // the gateway's text lines
  kModbusRtu = 5,
  kModbusAscii = 6,
};

// The framing a serial link of this type runs.
inline FramingMode FramingForLinkType(int link_type) {
  switch (link_type) {
    case kLinkSyMax:
      return FramingMode::kSyMax;
    case kLinkGateway:
      return FramingMode::kLine;
    case kLinkModbusRtu:
      return FramingMode::kModbusRtu;
    case kLinkModbusAscii:
      return FramingMode::kModbusAscii;
    default:
      return FramingMode::kNone;
  }
}
