#pragma once
// Running the real vantsw program as a script would, for the command-line
// tests: in a folder of its own, with a serial port list that holds the
// peer's device, its outputs and exit status collected.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_record.h"

namespace script_run {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// vantsw with the arguments (shell words) in dir, the serial port list
// holding tty, local time in UTC.
inline Outcome Vantsw(const fs::path& dir, const std::string& tty, const std::string& arguments) {
  const std::string command = "cd " + Quote(dir) + " && TZ=UTC VANT_SERIAL_PORTS=" + Quote(tty) + " " +
                              Quote(VANTSW_BIN) + " " + arguments + " >out.txt 2>err.txt </dev/null";
  Outcome run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile(dir / "out.txt");
  run.err = ReadFile(dir / "err.txt");
  return run;
}

// The place of tty in the port list vantsw will see.
inline uint16_t PortIndex(const std::string& tty) {
  setenv("VANT_SERIAL_PORTS", tty.c_str(), 1);
  const std::vector<std::string> ports = serial::EnumerateSerialPorts();
  unsetenv("VANT_SERIAL_PORTS");
  std::size_t index = 0;
  while (index < ports.size() && ports[index] != tty) ++index;
  EXPECT_LT(index, ports.size()) << tty << " is not in the port list";
  return static_cast<uint16_t>(index);
}

// A setup record for a serial link of the type to tty, or a Modbus TCP
// link to "host:port"; Modbus links talk to drop 1.
inline SetupRecord LinkRecord(uint16_t connection_type, const std::string& where, uint16_t timeout = 300) {
  SetupRecord r = DefaultSetupRecord();
  r.connection_type = connection_type;
  r.timeout = timeout;
  if (connection_type >= kConnModbusRtu) {
    r.route[0] = 1;
    r.route[1] = 1;
  }
  if (connection_type == kConnModbusTcp) {
    const std::size_t colon = where.rfind(':');
    std::strncpy(r.host, where.substr(0, colon).c_str(), sizeof r.host - 1);
    r.tcp_port = static_cast<uint16_t>(std::stoi(where.substr(colon + 1)));
  } else {
    r.link_port = PortIndex(where);
  }
  return r;
}

// The first line a background program printed into out.
inline std::string WaitForFirstLine(const fs::path& out) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = ReadFile(out);
    if (const std::size_t nl = text.find('\n'); nl != std::string::npos) return text.substr(0, nl);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace script_run
