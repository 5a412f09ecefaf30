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

// Where ErrorWindow learns the Trap Errors setting and the current link's
// last-error text. The communications code fills these in; until then
// errors are trapped and there is no link.
struct ErrorWindowSources {
  std::function<int()> trapErrors;        // nonzero: show the window
  std::function<std::string()> linkError; // last-error text of the current link
};
ErrorWindowSources& ErrorSources();
inline constexpr const char* kNoLinkError = "Handle not valid";
