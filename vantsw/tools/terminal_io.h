// The operator's terminal as the terminal emulator uses it: plain output
// instead of the full-screen display, and keys read raw. The program's
// implementation (terminal_tty.h) works on the real terminal; tests give
// their own, so the emulator's logic runs without one.
#pragma once

#include <cstddef>

class TerminalIo {
 public:
  virtual ~TerminalIo() = default;
  // Leaves the full-screen display: blank terminal, cursor visible at the
  // top left, output as plain text (the terminal handles carriage return,
  // line feed, backspace, tab), keys read raw.
  virtual void EnterPlain() = 0;
  // Back to the full-screen display; the caller asks for the full redraw.
  virtual void LeavePlain() = 0;
  // Blanks the terminal, cursor to the top left.
  virtual void Clear() = 0;
  virtual void Write(const char* bytes, size_t n) = 0;
  // Makes what was written visible (output may be held until then).
  virtual void Flush() = 0;
  // A decoded key (terminal_keys.h) when one was typed, else
  // kNoTerminalKey. Never waits.
  virtual int PollKey() = 0;
  // Waits for a key. A terminal that has gone away answers Ctrl-End.
  virtual int WaitKey() = 0;
};
