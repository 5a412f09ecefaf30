#pragma once
// Drives the Sy/Max slave engine byte by byte with an invented clock, as a
// master on the line would, and builds master frames with a check
// computation of its own (not the simulator's).

#include <cstdint>
#include <string>
#include <vector>

#include "vantsim/register_image.h"
#include "vantsim/request_log.h"
#include "vantsim/symax/slave_link.h"
#include "vantsim/symax/symax_server.h"

namespace vantsim::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes MasterFrame(std::uint8_t seq, const Bytes& route, const Bytes& data, bool crc = false) {
  Bytes body{seq};
  body.insert(body.end(), route.begin(), route.end());
  body.push_back(0x10);
  body.push_back(0x02);
  for (auto b : data) {
    body.push_back(b);
    if (b == 0x10) body.push_back(0x10);
  }
  body.push_back(0x10);
  body.push_back(0x03);
  Bytes frame{0x10, 0x01};
  frame.insert(frame.end(), body.begin(), body.end());
  if (!crc) {
    unsigned sum = 0;
    for (auto b : body) sum += b;
    frame.push_back(static_cast<std::uint8_t>(-sum));
  } else {
    unsigned c = 0xFFFF;
    for (auto b : body) {
      c ^= b;
      for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    }
    frame.push_back(static_cast<std::uint8_t>(c >> 8));
    frame.push_back(static_cast<std::uint8_t>(c));
  }
  return frame;
}

struct SlaveHarness {
  explicit SlaveHarness(symax::LinkConfig config = {})
      : log(nullptr, true, true),
        server(image, &log),
        link(config, [this](const symax::Frame& f) { return server.Handle(f); },
             [this](const std::string& t) { log.Event(t); }) {}

  void Feed(const Bytes& bytes) {
    for (auto b : bytes) link.Receive(b, now);
  }
  // Everything the slave has to say now, one byte time apart.
  Bytes Drain() {
    Bytes out;
    int b;
    while ((b = link.NextByte(now)) >= 0) {
      out.push_back(static_cast<std::uint8_t>(b));
      now += 1000;
    }
    return out;
  }
  // Lets time pass until the slave's next timer and fires it.
  void Elapse() {
    const auto d = link.NextDeadline();
    if (d >= 0) now = d;
    link.OnTimer(now);
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (auto& l : log.Lines())
      if (l.rfind("# ", 0) != 0) out.push_back(l);
    return out;
  }

  RegisterImage image;
  RequestLog log;
  symax::SymaxServer server;
  symax::SlaveLink link;
  std::int64_t now = 0;
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline const Bytes kAckDC1{0x10, 0x11}, kAckDC2{0x10, 0x12}, kNak{0x10, 0x15}, kSyn{0x10, 0x16},
    kEnq{0x10, 0x05};

}  // namespace vantsim::testing
