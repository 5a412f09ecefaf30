// Start-up and shut-down of the console toolkit.
#include <cstring>

#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/screen_state.h"

int ScreenInit(Console* console, std::string* why) {
  ScreenState& s = Screen();
  std::string reason;
  if (!console || !console->Open(&reason)) {
    if (why) *why = reason.empty() ? "no console" : reason;
    return 0;
  }
  s.console = console;
  s.cursorRow = s.cursorCol = 0;
  s.attr = kAttrNormal;
  HideCursor();
  console->MoveCursor(0, 0);
  console->Fill(0, 0, kScreenRows * kShownCols, ' ', kAttrNormal);
  std::memset(s.chars, ' ', sizeof s.chars);
  std::memset(s.styles, 0, sizeof s.styles);
  std::memset(s.snapChars, ' ', sizeof s.snapChars);
  std::memset(s.snapStyles, 0, sizeof s.snapStyles);
  s.fullRedrawPending = false;
  FreePopupList();
  ClearHotKeys();
  s.insertMode = 1;
  return 1;
}

void ScreenExit() {
  ScreenState& s = Screen();
  if (s.console) {
    // What was drawn since the last key wait still goes out: a terminal
    // without a separate full-screen buffer keeps the last picture.
    FlushOutput();
    // The backend restores the terminal as it found it, cursor included.
    s.console->Close();
    s.console = nullptr;
  }
  FreePopupList();
  ClearHotKeys();
}

Console* ActiveConsole() { return Screen().console; }

void CtrlCEndsProgram(int on) {
  if (Screen().console) Screen().console->SetInterruptKey(on != 0);
}
