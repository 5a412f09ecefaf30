// The terminal emulator of the Utility menu: the console becomes a dumb
// terminal on the setup's terminal port. Keys typed go out byte by byte,
// bytes received are shown (or captured to a file), with a hex-only
// display, hex sequences typed after Insert, VT100 codes for F1 to F4 and a
// change of the port settings with F9. Ctrl-End ends it; so does F10, for
// terminals that cannot send Ctrl-End (the Linux console).
#pragma once

#include <string>

#include "vantsw/comm/link.h"

class TerminalIo;

// Runs the terminal on the real terminal and returns the current link when
// it ends: a link on the same port is closed for the run and connected
// again afterwards.
LinkHandle* RunTerminal();
// The same on any TerminalIo (tests).
LinkHandle* RunTerminal(TerminalIo& io);

// Ports are the same when their names lead to the same device (a
// /dev/serial/by-id link and the device it points at).
bool SameSerialPort(const std::string& a, const std::string& b);
