#include "vantsw/ui/print/print_screen.h"

#include <cstring>

#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/print/output_file.h"
#include "vantsw/ui/print/screen_print_text.h"
#include "vantsw/ui/screen.h"

namespace {

constexpr int kNameWidth = 34;
// File-name characters. Names on this system are case-sensitive and devices
// live under /dev, so lower case, '/' and '-' are taken as typed.
constexpr const char* kNameChars = "A-Za-z0-9$.\\_~:/-";
constexpr const char* kNameExitKeys = "\r\x1b";
// The first typed character replaces the default, start from the buffer,
// bright. No forced upper case: it would make lower-case paths untypable.
constexpr std::uint32_t kNameFlags = kEditReplaceFirst | kEditFromBuffer | kStyleBright;

// The print may interrupt any screen in the middle of its work: give it
// its cursor back as it was.
class CursorKeeper {
 public:
  CursorKeeper() : row0_(CursorRow()), col0_(CursorCol()), visible_(CursorVisible()) {}
  ~CursorKeeper() {
    SetCursorPos(row0_, col0_);
    if (visible_) ShowCursor();
    else HideCursor();
  }

 private:
  int row0_, col0_, visible_;
};

}  // namespace

void PrintScreen(int /*key*/, int /*position*/) {
  CursorKeeper cursor;
  Popup* popup = PopupOpen(10, 20, 13, 58, "PRINT SCREEN");
  if (!popup) return;
  PutText("Output file:", 11, 22, 0, ' ', kStyleNormal);
  char name[kNameWidth + 1] = {};
  std::strncpy(name, kPrintScreenDefaultName, kNameWidth);
  for (;;) {
    const int key = EditLine(name, 12, 22, kNameWidth, '_', kNameChars, kNameExitKeys, kNameFlags);
    if (key == kKeyEsc) {
      PopupClose(&popup);
      return;
    }
    PrintOutputFile out;
    if (!out.Open(name)) {
      ErrorMessage("Can't open file \"%s\" for write.", name);
      continue;
    }
    // The dialog goes first: the print shows the screen the operator was on.
    PopupClose(&popup);
    if (!out.WriteAndClose(ScreenPrintText())) ErrorMessage("Can't write to disk file.");
    return;
  }
}
