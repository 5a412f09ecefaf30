#pragma once
// Gives the terminal back when the program ends by a signal or by exit()
// without ScreenExit: Ctrl-C, kill, a crash, or a fatal error path. Other
// things the program changed outside itself (a serial port's line
// settings) register here to be given back on the same ways out.

// restore runs at most once per Arm; it must be safe to call from a handler
// in the sense that it only undoes terminal modes.
void ArmTerminalGuard(void (*restore)());
void DisarmTerminalGuard();

// Registers restore(context) to run once when the program ends by a signal
// (SIGTERM, SIGHUP, SIGINT, a crash) or by exit(), after the terminal is
// given back. From a signal handler: it may only make async-signal-safe
// calls (tcsetattr, ioctl, close; no locks, no allocation, no stdio), and
// context must stay valid until RemoveExitRestore. Returns an id for
// RemoveExitRestore, or -1 when all kExitRestoreSlots are taken.
inline constexpr int kExitRestoreSlots = 16;
int AddExitRestore(void (*restore)(void* context), void* context);
// Unregisters (the owner gave the thing back itself, or is about to free
// context). An id of -1, or one already removed, does nothing.
void RemoveExitRestore(int id);
// Runs every registered restore once and unregisters it (the guard's own
// ways out call this; tests too).
void RunExitRestores();

// The serial links' one routine that gives every open line back its
// settings: kept in one of the slots above, registered again if a way out
// has already used it. Safe to call on every open.
void SetPortGuard(void (*restore)());
