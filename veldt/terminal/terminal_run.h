// A download without a display: the run of the progress window, shown on
// the terminal. Ctrl-C asks the run to stop after its current record, as
// the window's Cancel does.
#pragma once

#include <cstdio>

#include "common/loader/run_options.h"
#include "veldt/terminal/terminal_view.h"

namespace veldt {

// Runs the file and returns whether it succeeded: a firmware image
// programmed and verified, or a CPLD stream played to its end.
bool RunInTerminal(const loader::RunOptions& options, TerminalView& view);

}  // namespace veldt
