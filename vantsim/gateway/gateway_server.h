#pragma once
// A gateway in front of the module: it takes ASCII command lines ("A" sets
// the route, "R" reads registers, "W" writes them) and answers each with a
// line. Written from the command language alone, apart from the utility's
// gateway driver, so that each checks the other.
//
// Answers end in CR LF. An acknowledgement is a bare CR LF, a read answer
// the values in decimal separated by blanks, a refusal "ERROR n" with the
// module's Sy/Max error code.

#include <cstdint>
#include <deque>
#include <string>

#include "vantsim/protocol_engine.h"
#include "vantsim/register_image.h"
#include "vantsim/request_log.h"

namespace vantsim::gateway {

// Misbehaviour on demand for the next n "R" or "W" commands, taken in this
// order; the route command is always answered.
struct Faults {
  int garbage = 0;  // an over-long line of junk instead of the answer
  int silent = 0;   // no answer at all (the command is not carried out)
  int error = 0;    // "ERROR 17" (remote device inactive)
  int half = 0;     // the first half of the answer, never ended
};

// Longest command line taken; a longer one is refused whole.
inline constexpr std::size_t kMaxCommand = 2048;

class GatewayServer : public ProtocolEngine {
 public:
  GatewayServer(RegisterImage& image, RequestLog* log, Faults faults = {})
      : image_(image), log_(log), faults_(faults) {}

  void Receive(std::uint8_t byte, std::int64_t now_us) override;
  int NextByte(std::int64_t now_us) override;
  bool HasOutput() const override { return !out_.empty(); }
  std::int64_t NextDeadline() const override { return -1; }
  void OnTimer(std::int64_t) override {}

  // What goes back for one command line (without its end), faults applied.
  std::string Answer(const std::string& command);

 private:
  std::string Execute(const std::string& command);
  std::string Read(int first, int count);
  std::string Via() const;

  RegisterImage& image_;
  RequestLog* log_;
  Faults faults_;
  std::string route_;  // drops as "3,10", empty for none
  std::string line_;
  bool too_long_ = false;
  std::deque<std::uint8_t> out_;
};

}  // namespace vantsim::gateway
