#pragma once
// The command-line commands of vantsw (--help, --version, --export,
// --import, --fetch, --send, --verify, --read, --write), which run without
// the full-screen display. Any other command line is typed-ahead
// keystrokes for the menus.

// True when argv asks for a command rather than the full-screen program.
bool IsCommandLineCommand(int argc, const char* const* argv);

// Runs the command; returns the exit status (0 done, 1 a file, link or
// module error, 2 bad arguments, 3 a module that differs from --verify's
// file).
int RunCommandLineCommand(int argc, const char* const* argv);
