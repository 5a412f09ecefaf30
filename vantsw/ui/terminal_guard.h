#pragma once
// Gives the terminal back when the program ends by a signal or by exit()
// without ScreenExit: Ctrl-C, kill, a crash, or a fatal error path.

// restore runs at most once per Arm; it must be safe to call from a handler
// in the sense that it only undoes terminal modes.
void ArmTerminalGuard(void (*restore)());
void DisarmTerminalGuard();
