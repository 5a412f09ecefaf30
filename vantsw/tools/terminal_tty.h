// The terminal emulator's TerminalIo on the program's own terminal: the
// full-screen console suspended, standard output as plain text, standard
// input read raw (no line editing, no echo, no signals, no flow control:
// every key the operator types is the device's) and decoded.
#pragma once

#include <memory>

#include "vantsw/tools/terminal_io.h"

class Console;

std::unique_ptr<TerminalIo> MakeTtyTerminalIo(Console* console);
