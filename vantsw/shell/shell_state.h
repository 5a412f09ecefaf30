#pragma once
// What the shell owns for the whole run, in one object that tests reset:
// the configuration-changed flag, the menu selection, the dispatch table
// from selection codes to functions, and the start-up and shut-down steps
// that other subsystems supply.

#include <cstdint>
#include <functional>
#include <map>

using MenuAction = std::function<void()>;

struct ShellState {
  ShellState() = default;
  ShellState(const ShellState&) = delete;  // configChanged may point into it
  ShellState& operator=(const ShellState&) = delete;

  // The configuration-changed flag, 0 or 1; the quit rule asks before
  // leaving when it is 1. The configuration subsystem owns the one flag the
  // editors and file functions set and clear, and the program points this
  // at it (InstallVantswActions), so that there are never two flags that
  // disagree. Until then it points at the shell's own, for a shell that
  // runs alone (tests).
  std::uint16_t ownConfigChanged = 0;
  std::uint16_t* configChanged = &ownConfigChanged;
  // 100 x menu + item; 999 ends the menu loop.
  int selection = 100;
  // Selection code -> function. Codes not in the table beep.
  std::map<int, MenuAction> actions;

  // Start-up and shut-down steps owned by other subsystems; each does
  // nothing until its subsystem installs it.
  std::function<void()> readSetupAndConnect;  // read the setup file and connect
  std::function<void()> resetConfiguration;   // default working copy -> memory copy
  std::function<void()> closeCurrentLink;     // after ScreenExit
};

ShellState& Shell();
// Fresh state with the default menu table (tests).
void ShellReset();

inline constexpr int kSelectionEnd = 999;

// Registers (or replaces) the function run for a selection code.
void RegisterMenuAction(int code, MenuAction action);
// The one function behind every menu item not built yet: says so in the
// error window.
void NotAvailable();
inline constexpr const char* kNotAvailableText = "Not available in this build";
