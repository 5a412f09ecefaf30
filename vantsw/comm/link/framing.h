// The character machines of the serial links, chosen by the handle's framing
// mode. Each framing (Sy/Max, line, RTU, ASCII) brings its own pair; the
// transport only ever calls these two entry points. Both run with the
// handle's lock held.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

struct Framing {
  int (*transmit)(LinkHandle& h);               // next byte, or kNoByte
  void (*receive)(LinkHandle& h, uint8_t byte);  // every received byte in order
  // Called by the transport when, after bytes were received, the line has
  // stayed quiet for 3.5 character times at the link's rate; null for
  // framings that need no read boundaries (they get every byte at once and
  // nothing else).
  void (*silence)(LinkHandle& h);
  // Called by the transport just before the first byte of a request goes
  // out, after it has thrown away the input waiting in the port: nothing
  // received before a request can be its reply, so the framing forgets the
  // frame it was in. Null for framings that keep their state across
  // requests (Sy/Max acknowledges inside its own exchanges).
  void (*request_start)(LinkHandle& h);
  // Modbus RTU: a request waits until the line has been quiet for the
  // inter-frame silence after the last byte received or sent.
  bool silence_before_request;
};

// The framing of a mode, or null while no driver provides it.
const Framing* FindFraming(FramingMode mode);
// Tests only: a framing of their own for a mode (null gives the mode back).
void SetFramingForTests(FramingMode mode, const Framing* framing);

int TransmitChar(LinkHandle& h);
void ReceiveChar(LinkHandle& h, uint8_t byte);
// The line fell silent after received bytes (see Framing::silence).
void LineSilence(LinkHandle& h);
// True when the framing of the handle ends frames on silence, so the
// transport must watch for it.
bool FramingWantsSilence(const LinkHandle& h);
// A request is about to go out (see Framing::request_start): the framing
// forgets its frame and every queued reply goes back to the pool.
void RequestStart(LinkHandle& h);
bool FramingWantsSilenceBeforeRequest(const LinkHandle& h);
