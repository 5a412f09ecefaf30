#pragma once
// Gives the terminal back when the program ends by a signal or by exit()
// without ScreenExit: Ctrl-C, kill, a crash, or a fatal error path.

// restore runs at most once per Arm; it must be safe to call from a handler
// in the sense that it only undoes terminal modes.
void ArmTerminalGuard(void (*restore)());
void DisarmTerminalGuard();

// A second routine for the same ways out, armed or not: the links give
// their serial lines back with it. It runs on every such signal (and at
// exit) after the terminal's, so it must be safe in a handler too.
void SetPortGuard(void (*restore)());
