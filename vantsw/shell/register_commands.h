#pragma once
// Registers from the command line: read some, write some, watch them. They
// talk to whatever module answers on the setup's link (no identification),
// like the register viewer. Each returns the exit status of the program.

#include <string>

#include "vantsw/shell/register_arguments.h"

struct ReadCommand {
  RegisterRange range;
  bool hex = false;
  // Above 0: a round every interval seconds until Ctrl-C, or `rounds`
  // rounds when rounds is above 0, each line headed by the round's time.
  double interval = 0;
  long rounds = 0;
};

// "REG VALUE" lines on standard output. 0 done; 1 a link or module error
// (with --interval: when any round failed); 2 when the link has no such
// registers.
int ScriptRead(const std::string& setup_file, const ReadCommand& command);

// The registers written in as few requests as the link allows. 0 done; 1 a
// link or module error (standard error says which registers were written
// before it); 2 when the link cannot write such registers.
int ScriptWrite(const std::string& setup_file, const RegisterWrite& write);

// "2026-12-13T14:05:09.250+01:00": local time with its offset.
std::string IsoTime(long long unix_milliseconds);
