#pragma once
// The simulator's settings and their command line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vantsim/gateway/gateway_server.h"
#include "vantsim/line_driver.h"
#include "vantsim/modbus/modbus_server.h"
#include "vantsim/symax/slave_link.h"

namespace vantsim {

struct SimOptions {
  std::string protocol = "symax";  // symax, gateway, rtu, ascii or tcp
  std::string link;                // symlink to the device
  std::string vtm;                 // configuration to preload
  bool actual_given = false;       // --actual seen
  bool actual_from_intended = false;
  std::vector<std::uint16_t> actual;
  std::vector<std::pair<int, std::vector<std::uint16_t>>> holding_presets;
  std::vector<std::pair<int, std::vector<std::uint16_t>>> input_presets;
  std::string description;         // empty: the built-in one
  int port_number = 0;
  symax::CheckMode check = symax::CheckMode::Bcc;
  Pacing pacing;
  std::string log;                 // "-" for standard error
  bool verbose = false;
  symax::Faults faults;
  gateway::Faults gateway_faults;  // its silence is faults.ignore
  modbus::Options modbus;          // Modbus address, TCP address, faults
  bool keep_log = false;           // not on the command line: for tests
  bool help = false;
  bool version = false;
};

// Fills options from argv[1..]. On a bad argument returns false with a
// message that names it.
bool ParseOptions(int argc, char** argv, SimOptions* options, std::string* error);

const char* UsageText();

}  // namespace vantsim
