#pragma once
// The error window in the lower right corner: shows one message, beeps and
// waits for F10 (acknowledge, returns 1) or Esc (give up, returns 0).

#include <functional>
#include <string>

int ErrorWindow(const char* message);
// printf into a 136-byte buffer, then ErrorWindow. Text from outside the
// program (a link's error text, a file name) goes in as a %s argument,
// never as the format.
int ErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The form fields' variant: always shows the window, line feed also ends
// the wait; 1 only for F10.
int FieldError(const char* message);

// Where ErrorWindow learns the Trap Errors setting. The communications code
// fills it in; until then errors are trapped. Not trapped, a message goes
// on the bottom row instead (bottom_note.h) and ErrorWindow returns 1 at
// once.
struct ErrorWindowSources {
  std::function<int()> trapErrors;  // nonzero: show the window
};
ErrorWindowSources& ErrorSources();
inline constexpr const char* kNoLinkError = "Handle not valid";
