// The error window and its printf front end.
#include "vantsw/ui/error_window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vantsw/ui/bottom_note.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {
constexpr int kWindowRight = 79;  // last column of the error window

// Shows the message and waits; returns the key that ended the wait.
int ShowAndWait(const char* message, bool lineFeedEnds) {
  const int n = static_cast<int>(std::strlen(message));
  Popup* popup = PopupOpen(22, 75 - n, 24, kWindowRight, "ERROR");
  // A message wider than the screen starts at column 1 and is cut at the
  // window's right edge, so that none of it is left behind on close.
  PutText(message, 23, 77 - n, n < kWindowRight ? 0 : kWindowRight, ' ', 0x24);
  int key;
  for (;;) {
    Beep();
    key = WaitKey();
    if (key == kKeyF10 || key == kKeyEsc) break;
    if (lineFeedEnds && key == kKeyLineFeed) break;
  }
  PopupClose(&popup);
  return key;
}
}  // namespace

int ErrorWindow(const char* message) {
  if (!message) message = "";
  ErrorWindowSources& sources = ErrorSources();
  const int trap = sources.trapErrors ? sources.trapErrors() : 1;
  if (!trap) {
    // The message itself: for a link failure the caller passes the link's
    // text, and any other failure ("Unable to erase") must not be shown
    // as whatever the link said last.
    ShowBottomNote(message);
    return 1;
  }
  return ShowAndWait(message, false) == kKeyF10 ? 1 : 0;
}

int ErrorMessage(const char* format, ...) {
  char buffer[136];
  va_list args;
  va_start(args, format);
  // An encoding error leaves the buffer undefined: show an empty message.
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = 0;
  va_end(args);
  return ErrorWindow(buffer);
}

int FieldError(const char* message) {
  if (!message) message = "";
  return ShowAndWait(message, true) == kKeyF10 ? 1 : 0;
}
