#pragma once
// A device's character interface, for trying the terminal emulator: every
// byte typed comes back as it was, and a carriage return also brings a
// reply line (the banner), as a module console or a modem would answer.

#include <cstdint>
#include <deque>
#include <string>

#include "vantsim/protocol_engine.h"
#include "vantsim/request_log.h"

namespace vantsim {

class EchoEngine : public ProtocolEngine {
 public:
  // banner: sent after each carriage return, between "\n" and "\r\n";
  // empty for none. Each byte received is logged as "RX HH".
  EchoEngine(std::string banner, RequestLog& log) : banner_(std::move(banner)), log_(log) {}

  void Receive(std::uint8_t byte, std::int64_t now_us) override;
  int NextByte(std::int64_t now_us) override;
  bool HasOutput() const override { return !out_.empty(); }
  std::int64_t NextDeadline() const override { return -1; }
  void OnTimer(std::int64_t) override {}

 private:
  std::string banner_;
  RequestLog& log_;
  std::deque<std::uint8_t> out_;
};

// Turns the escapes \r \n \t \a \\ and \xHH of a command-line text into
// their bytes.
std::string UnescapeText(const std::string& text);

// vantsim --echo [options]: the engine on a pseudo-terminal until
// interrupted. Returns the exit code.
int EchoMain(int argc, char** argv);

}  // namespace vantsim
