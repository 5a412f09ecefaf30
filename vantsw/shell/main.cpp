// vantsw: the console configuration and utility program.
#include <cstdio>
#include <cstring>

#include "vantsw/shell/install_actions.h"
#include "vantsw/shell/shell.h"
#include "vantsw/ui/ncurses_console.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: vantsw [KEYS]...\n"
        "Console configuration and utility program for the VANT Interbus-S master.\n"
        "Each argument is typed at start-up as keystrokes, with escapes:\n"
        "  /D Delete  /E Esc  /R Enter  /T Tab  /F1../F9 F1..F9  /F: F10\n"
        "Reads its link setup from VANTSW.STP in the current folder.\n"
        "VANT_SERIAL_PORTS: more serial ports for the setup forms (colon-separated paths).\n"
        "Needs a terminal of at least 80 x 25.\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vantsw 1.0.0\n");
    return 0;
  }
  InstallVantswActions();
  auto console = MakeNcursesConsole();
  return RunShell(console.get(), argc, argv);
}
