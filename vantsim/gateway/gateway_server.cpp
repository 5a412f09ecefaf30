/*
 * Runs the gateway's ASCII command language as a byte engine: Receive gathers printable characters
 * into a line, a control character hands the line to Answer, and the reply bytes queue in out_ for
 * NextByte. Answer applies the configured faults to R and W commands only, using one count per
 * command in the order garbage, silent, error, half, and otherwise calls Execute. Execute requires
 * every word after the first to be a 32-bit decimal number, then sets the route, reads or writes
 * the register image. route_ persists between commands and appears in each logged READ or WRITE
 * line.
 */
#include "vantsim/gateway/gateway_server.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vantsim::gateway {

namespace {

constexpr const char* kEnd = "\r\n";
// Sent for the error fault.
constexpr int kRemoteInactive = 17;
// Sent for a command that does not parse or does not fit.
constexpr int kMalformed = 2;

// Runs of blanks give no empty words.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A decimal number of at most 32 bits, nothing else.
bool Number(const std::string& text, unsigned long* out) {
  // At most ten digits; a ten-digit value above 4294967295 is refused by the comparison below.
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::strtoul(text.c_str(), nullptr, 10);
  return *out <= 0xFFFFFFFFul;
}

std::string Refusal(int code) { return "ERROR " + std::to_string(code) + kEnd; }

std::string Junk() {
  std::string s;
  // 300 printable characters with no blanks, 302 bytes with the CR LF.
  for (int i = 0; i < 300; ++i) s += static_cast<char>('!' + (i * 7) % 90);
  return s + kEnd;
}

}  // namespace

void GatewayServer::Receive(std::uint8_t byte, std::int64_t) {
  // The top bit is dropped, so 0x8D counts as CR and 0xC1 as 'A'.
  byte &= 0x7F;
  if (byte >= 0x20) {
    // Characters past kMaxCommand are dropped but the line is marked, so the whole command is
    // refused rather than a truncated one carried out.
    if (line_.size() < kMaxCommand)
      line_ += static_cast<char>(byte);
    else
      too_long_ = true;
    return;
  }
  // Any control character ends a command; the LF of a CR LF ends an empty
  // one, which is no command.
  if (too_long_) {
    // The refusal replaces any answer; the command itself is not executed.
    if (log_) log_->Event("command line too long");
    for (char c : Refusal(kMalformed)) out_.push_back(static_cast<std::uint8_t>(c));
  } else if (!line_.empty()) {
    // Answer's reply already carries its CR LF.
    for (char c : Answer(line_)) out_.push_back(static_cast<std::uint8_t>(c));
  }
  // Reset for the next command whatever the outcome.
  line_.clear();
  too_long_ = false;
}

int GatewayServer::NextByte(std::int64_t) {
  // -1 tells the driver nothing is queued.
  if (out_.empty()) return -1;
  const int b = out_.front();
  out_.pop_front();
  return b;
}

std::string GatewayServer::Answer(const std::string& command) {
  // Only the first character, in either case, decides whether faults apply; Receive never passes
  // an empty line.
  const char op = static_cast<char>(std::toupper(static_cast<unsigned char>(command[0])));
  if (op == 'R' || op == 'W') {
    // Only the first positive counter is used; e.g. garbage=1, silent=2 gives junk for the first R
    // or W, no answer for the next two, then normal replies.
    if (faults_.garbage > 0) {
      --faults_.garbage;
      if (log_) log_->Event("fault: junk for " + command);
      return Junk();
    }
    if (faults_.silent > 0) {
      --faults_.silent;
      if (log_) log_->Event("fault: no answer to " + command);
      // Execute is never called, so a silenced W leaves the image unchanged.
      return "";
    }
    if (faults_.error > 0) {
      --faults_.error;
      if (log_) log_->Event("fault: error for " + command);
      return Refusal(kRemoteInactive);
    }
    if (faults_.half > 0) {
      --faults_.half;
      if (log_) log_->Event("fault: half an answer to " + command);
      // The command really runs, so a half-answered W still changes the image; a read answer "12
      // 0\r\n" goes out as "12 ".
      const std::string whole = Execute(command);
      return whole.substr(0, whole.size() / 2);
    }
  }
  return Execute(command);
}

// Shows in log lines which route was active.
std::string GatewayServer::Via() const { return route_.empty() ? "" : " via " + route_; }

std::string GatewayServer::Execute(const std::string& command) {
  const std::vector<std::string> w = Words(command);
  std::vector<unsigned long> n;
  for (std::size_t i = 1; i < w.size(); ++i) {
    unsigned long v = 0;
    // A non-numeric argument refuses the whole command, whatever the command word.
    if (!Number(w[i], &v)) return Refusal(kMalformed);
    n.push_back(v);
  }
  // w is empty only for a line of blanks, which ends in the unknown-command refusal.
  const std::string op = w.empty() ? "" : w[0];
  if (op == "A" || op == "a") {
    // At most eight drops; "A" alone clears the route.
    if (n.size() > 8) return Refusal(kMalformed);
    route_.clear();
    for (unsigned long d : n) {
      if (!route_.empty()) route_ += ',';
      route_ += std::to_string(d);
    }
    if (log_) log_->Event("route " + (route_.empty() ? std::string("none") : route_));
    // A bare CR LF acknowledges the route.
    return kEnd;
  }
  if ((op == "R" || op == "r") && n.size() == 2) {
    if (n[0] < 1 || n[0] > RegisterImage::kRegisters) return Refusal(kRegIllegalAddress);
    // The count is clamped only to fit an int; Read refuses anything above kMaxCount.
    return Read(static_cast<int>(n[0]), static_cast<int>(std::min(n[1], 100000ul)));
  }
  if ((op == "W" || op == "w") && n.size() >= 2) {
    if (n[0] < 1 || n[0] > RegisterImage::kRegisters) return Refusal(kRegIllegalAddress);
    const int first = static_cast<int>(n[0]);
    std::vector<std::uint16_t> values;
    // Values above 65535 keep only their low 16 bits.
    for (std::size_t i = 1; i < n.size(); ++i) values.push_back(static_cast<std::uint16_t>(n[i]));
    const int count = static_cast<int>(values.size());
    // Too many values is refused before the image is touched, with the same code as an over-long
    // read.
    const int rc = count > RegisterImage::kMaxCount ? kRegCountTooLarge : image_.WriteHolding(first, values);
    std::string line = "WRITE " + std::to_string(first) + " " + std::to_string(count) + Via();
    if (rc != kRegOk) line += " ERROR " + std::to_string(rc);
    if (log_) log_->Request(line);
    return rc == kRegOk ? kEnd : Refusal(rc);
  }
  // Also reached by R or W with the wrong number of arguments.
  if (log_) log_->Event("unknown command " + command);
  return Refusal(kMalformed);
}

std::string GatewayServer::Read(int first, int count) {
  std::vector<std::uint16_t> values;
  // A count below 1 also gets kRegCountTooLarge.
  const int rc = count < 1 || count > RegisterImage::kMaxCount ? kRegCountTooLarge
                                                                : image_.ReadHolding(first, count, &values);
  // Logged with the requested count, refused or not.
  std::string line = "READ " + std::to_string(first) + " " + std::to_string(count) + Via();
  if (rc != kRegOk) line += " ERROR " + std::to_string(rc);
  if (log_) log_->Request(line);
  if (rc != kRegOk) return Refusal(rc);
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) s += ' ';
    s += std::to_string(values[i]);
  }
  // e.g. values 12 and 0 give "12 0\r\n".
  return s + kEnd;
}

}  // namespace vantsim::gateway
