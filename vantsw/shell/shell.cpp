// Start-up, the menu loop and shut-down of vantsw.
#include "vantsw/shell/shell.h"

#include <cstdio>
#include <string>

#include "vantsw/shell/escapes.h"
#include "vantsw/shell/menu_tree.h"
#include "vantsw/shell/shell_state.h"
#include "vantsw/ui/menu.h"
#include "vantsw/ui/screen.h"

int QuitRule() {
  if (*Shell().configChanged == 0) return kSelectionEnd;
  return Confirm("Edited or Fetched but not Written. Quit anyway?") ? kSelectionEnd : 0;
}

int RunShell(Console* console, int argc, const char* const* argv) {
  ShellState& shell = Shell();
  std::string why;
  if (!ScreenInit(console, &why)) {
    std::fprintf(stderr, "vantsw: %s\n", why.c_str());
    return 1;
  }
  DrawTitleScreen();
  bool tooLong = false;
  for (int i = 1; i < argc; ++i) {
    // Byte by byte: /F with some characters makes code 0, which would end a
    // C string early and which no key produces, so it is left out.
    for (char key : ExpandEscapes(argv[i])) {
      if (key == 0) continue;
      if (KeysQueued() >= kTypeAheadKeys) {
        tooLong = true;
        break;
      }
      // Each byte is a one-byte key code: /F1 makes F1's code 0x91.
      StuffKey(KeyFromCode(static_cast<unsigned char>(key)));
    }
  }
  if (shell.readSetupAndConnect) shell.readSetupAndConnect();
  if (shell.resetConfiguration) shell.resetConfiguration();
  SaveScreen();
  if (tooLong) {
    // Shown after SaveScreen, so the first command's refresh clears it.
    PutText("Command line too long: keys after the 100th were left out", 25, 1, 0, ' ', kStyleAlert);
  }
  shell.selection = 100;
  *shell.configChanged = 0;

  while (shell.selection != kSelectionEnd) {
    shell.selection = MenuBar(kMainMenuTree, kMenuBarRow, shell.selection);
    auto action = shell.actions.find(shell.selection);
    if (action != shell.actions.end() && action->second)
      action->second();
    else
      Beep();
    RefreshScreen();
  }

  ScreenExit();
  if (shell.closeCurrentLink) shell.closeCurrentLink();
  return 0;
}
