// vantsw: the console configuration and utility program.
#include "vantsw/shell/command_line.h"
#include "vantsw/shell/install_actions.h"
#include "vantsw/shell/shell.h"
#include "vantsw/ui/ncurses_console.h"

// A command-line command such as --export runs and exits here, before any menu action is installed
// or any screen opened.
int main(int argc, char** argv) {
  if (IsCommandLineCommand(argc, argv)) return RunCommandLineCommand(argc, argv);
  InstallVantswActions();
  auto console = MakeNcursesConsole();
  return RunShell(console.get(), argc, argv);
}
