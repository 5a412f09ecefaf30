/*
 * Maps each framing mode to its row of character-machine functions and forwards the transport's
 * calls for transmit, receive, silence and request start to the row of the handle's current mode.
 * Tests can replace a mode's row through a slot table that FindFraming checks before the built-in
 * rows. Every forwarder accepts a mode with no framing: transmit then returns kNoByte, and the
 * other calls do nothing. RequestStart also returns every queued reply to the pool and clears
 * request_unsent, so that TakingReplies lets the line, RTU and ASCII receivers start frames again.
 */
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
// RTU is the only row with a silence hook and with silence_before_request set, because its frames
// end on 3.5 character times of quiet.
static const Framing kRtuFraming = {RtuTransmitChar, RtuReceiveChar, RtuSilence, RtuRequestStart, true};
static const Framing kAsciiFraming = {AsciiTransmitChar, AsciiReceiveChar, nullptr, ModbusDropPartialFrame,
                                      false};

// Framings put in by tests, which look up the table first.
static const Framing* g_test_framings[8] = {};

// The modes in use (0, 1, 2, 5, 6) are all below 8, so each gets its own slot, and the modulo
// keeps any other value inside the array.
static size_t Slot(FramingMode mode) { return static_cast<size_t>(mode) % 8; }

void SetFramingForTests(FramingMode mode, const Framing* framing) { g_test_framings[Slot(mode)] = framing; }

const Framing* FindFraming(FramingMode mode) {
  // A test's framing takes precedence over the built-in row for as long as it is set.
  if (const Framing* f = g_test_framings[Slot(mode)]) return f;
  switch (mode) {
    case FramingMode::kSyMax:
      return &kSyMaxFraming;
    case FramingMode::kLine:
      return &kLineFraming;
    case FramingMode::kModbusRtu:
      return &kRtuFraming;
    case FramingMode::kModbusAscii:
      return &kAsciiFraming;
    case FramingMode::kNone:
      break;
  }
  // kNone (Modbus TCP) has no character machines, so the forwarders below see null here.
  return nullptr;
}

// kNoByte (0xFFFF) is above 0xFF, so TransmitPump stops filling the chunk when no framing exists.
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
