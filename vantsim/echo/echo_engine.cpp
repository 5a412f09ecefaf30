/*
 * Simulates a device that echoes each received byte, logs it as an RX line and, after a carriage
 * return, queues a banner reply; NextByte drains the queue one byte at a time. UnescapeText turns
 * backslash escapes in text into bytes.
 */
#include "vantsim/echo/echo_engine.h"

#include <cstdio>
#include <cstdlib>

namespace vantsim {

void EchoEngine::Receive(std::uint8_t byte, std::int64_t) {
  char line[8];
  std::snprintf(line, sizeof line, "RX %02X", byte);
  log_.Request(line);
  out_.push_back(byte);
  // With an empty banner the engine is a plain echo.
  if (byte == '\r' && !banner_.empty()) {
    const std::string reply = "\n" + banner_ + "\r\n";
    out_.insert(out_.end(), reply.begin(), reply.end());
  }
}

int EchoEngine::NextByte(std::int64_t) {
  if (out_.empty()) return -1;
  const int b = out_.front();
  out_.pop_front();
  return b;
}

std::string UnescapeText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone trailing backslash is copied as is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'a': out.push_back('\a'); break;
      // Exactly two hex digits are needed: "\x41" gives 'A'; otherwise "\x" stays literal and the
      // following characters are copied normally.
      case 'x': {
        const std::string hex = text.substr(i + 1, 2);
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        if (hex.size() == 2 && *end == '\0') {
          out.push_back(static_cast<char>(v));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      }
      default: out.push_back(c); break;
    }
  }
  return out;
}

}  // namespace vantsim
