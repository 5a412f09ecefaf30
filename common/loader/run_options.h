// The settings one run works with, copied from the main window's settings
// (or the command line) when the run starts.
#pragma once

#include <string>

namespace loader {

struct RunOptions {
  std::string file;     // image path (a firmware image or a CPLD update file)
  std::string port;     // serial device path, such as /dev/ttyUSB0
  int retries = 3;      // attempts per command; the settings keep it >= 3
  bool verbose = false; // log protocol traces ("=>", "<=", XSVF bytes)
  bool slow = false;    // "Slow Download": never raise the line rate
  bool prompts = true;  // ask "Commit Firmware?"; false = "Skip Prompts"/-P
};

}  // namespace loader
