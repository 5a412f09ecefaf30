/*
 * Keeps the shell's state in one global made on first use: the first Shell() call creates it and
 * installs the default menu actions, and ShellReset replaces it with a fresh one.
 */
#include "vantsw/shell/shell_state.h"

#include "vantsw/shell/menu_tree.h"
#include "vantsw/ui/error_window.h"

namespace {
ShellState* g_shell = nullptr;
}

ShellState& Shell() {
  if (!g_shell) {
    g_shell = new ShellState();
    InstallDefaultMenuActions();
  }
  return *g_shell;
}

void ShellReset() {
  delete g_shell;
  g_shell = nullptr;
  Shell();
}

void RegisterMenuAction(int code, MenuAction action) { Shell().actions[code] = std::move(action); }

void NotAvailable() { ErrorWindow(kNotAvailableText); }
