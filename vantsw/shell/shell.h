#pragma once
// The vantsw program from start-up to shut-down.

#include "vantsw/ui/console.h"

// Draws the title screen (rows 1-3, 16-20, 24).
void DrawTitleScreen();
// Quit: 999 when nothing is unsaved or the operator confirms, else 0.
int QuitRule();
// Start-up, menu loop, shut-down on the given console. Returns the exit
// status: 0, or 1 when the console could not be started (the reason is
// printed on standard error).
int RunShell(Console* console, int argc, const char* const* argv);
