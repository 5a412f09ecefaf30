#include "vantsw/comm/link/framing.h"

#include "vantsw/comm/link/link_state.h"

#include "vantsw/comm/gateway/gateway_framing.h"
#include "vantsw/comm/modbus/modbus_framing.h"
#include "vantsw/comm/symax/symax_framing.h"

// One row per framing mode.
static const Framing kSyMaxFraming = {SyMaxTransmitChar, SyMaxReceiveChar, nullptr, nullptr, false};
// Lines end at a control character: no read boundaries needed.
static const Framing kLineFraming = {GatewayTransmitChar, GatewayReceiveChar, nullptr, GatewayDropPartialLine,
                                     false};
static const Framing kRtuFraming = {RtuTransmitChar, RtuReceiveChar, RtuSilence, RtuRequestStart, true};
static const Framing kAsciiFraming = {AsciiTransmitChar, AsciiReceiveChar, nullptr, ModbusDropPartialFrame,
                                      false};

// Framings put in by tests, which look up the table first.
static const Framing* g_test_framings[8] = {};

void SetFramingForTests(int framing_mode, const Framing* framing) {
  if (framing_mode >= 0 && framing_mode < 8) g_test_framings[framing_mode] = framing;
}

const Framing* FindFraming(int framing_mode) {
  if (framing_mode >= 0 && framing_mode < 8 && g_test_framings[framing_mode])
    return g_test_framings[framing_mode];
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

void LineSilence(LinkHandle& h) {
  const Framing* f = FindFraming(h.framing_mode);
  if (f && f->silence) f->silence(h);
}

bool FramingWantsSilence(const LinkHandle& h) {
  const Framing* f = FindFraming(h.framing_mode);
  return f && f->silence;
}

void RequestStart(LinkHandle& h) {
  const Framing* f = FindFraming(h.framing_mode);
  if (f && f->request_start) f->request_start(h);
  while (MessageBuffer* b = h.reply_queue.Take()) PutToPool(b);
  h.request_unsent = false;
}

bool FramingWantsSilenceBeforeRequest(const LinkHandle& h) {
  const Framing* f = FindFraming(h.framing_mode);
  return f && f->silence_before_request;
}
