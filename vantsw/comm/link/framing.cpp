#include "vantsw/comm/link/framing.h"

#include "vantsw/comm/gateway/gateway_framing.h"
#include "vantsw/comm/modbus/modbus_framing.h"
#include "vantsw/comm/symax/symax_framing.h"

// One row per framing mode.
static const Framing kSyMaxFraming = {SyMaxTransmitChar, SyMaxReceiveChar, nullptr};
// Lines end at a control character: no read boundaries needed.
static const Framing kLineFraming = {GatewayTransmitChar, GatewayReceiveChar, nullptr};
static const Framing kRtuFraming = {RtuTransmitChar, RtuReceiveChar, RtuSilence};
static const Framing kAsciiFraming = {AsciiTransmitChar, AsciiReceiveChar, nullptr};

const Framing* FindFraming(int framing_mode) {
  switch (framing_mode) {
    case 1:
      return &kSyMaxFraming;
    case 2:
      return &kLineFraming;
    case 5:
      return &kRtuFraming;
    case 6:
      return &kAsciiFraming;
    default:
      return nullptr;
  }
}

int TransmitChar(LinkHandle& h) {
  const Framing* f = FindFraming(h.framing_mode);
  return f ? f->transmit(h) : kNoByte;
}

void ReceiveChar(LinkHandle& h, uint8_t byte) {
  if (const Framing* f = FindFraming(h.framing_mode)) f->receive(h, byte);
}

void ShortReadDone(LinkHandle& h) {
  const Framing* f = FindFraming(h.framing_mode);
  if (f && f->silence) f->silence(h);
}
