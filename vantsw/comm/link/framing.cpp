#include "vantsw/comm/link/framing.h"

#include "vantsw/comm/symax/symax_framing.h"

// One row per framing mode. The line framing (2) and the RTU (5) and ASCII
// (6) framings join this table with their drivers; until then such a link
// sends nothing and ignores what it receives.
static const Framing kSyMaxFraming = {SyMaxTransmitChar, SyMaxReceiveChar, nullptr};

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
