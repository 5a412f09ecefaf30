#pragma once
// The platform layer under the console toolkit: a grid of character cells,
// a cursor and a keyboard. Everything above it (shadow screen, styles, key
// codes, type-ahead, popups, menus) is plain C++ that never touches a
// terminal, so one backend per platform is all a port needs.

#include <string>

// Inputs that are not a single byte. A backend turns whatever its terminal
// sends for these keys into one of these values; typed characters come
// through as 0..255, bytes of the PC code page (a UTF-8 letter as its code
// page byte). The toolkit keeps the two apart (keys.h): a character is
// never taken for a key.
enum InputKey : int {
  kInputNone = -1,  // nothing waiting (only from a non-blocking poll)
  kInputF1 = 0x100, // F1..F10 are kInputF1 + 0 .. kInputF1 + 9
  kInputF10 = 0x109,
  kInputUp = 0x110,
  kInputDown,
  kInputLeft,
  kInputRight,
  kInputHome,
  kInputEnd,
  kInputPageUp,
  kInputPageDown,
  kInputInsert,
  kInputDelete,
  kInputBackspace,
  kInputBackTab,  // Shift-Tab
  kInputForeignCharacter,  // a character the code page lacks
  kInputOther,  // a key the program has no code for; skipped by ReadKey
};

class Console {
 public:
  virtual ~Console() = default;

  // Take the terminal over. Returns nonzero on success; on failure fills
  // *why with a sentence for the operator and leaves the terminal as it was.
  virtual int Open(std::string* why) = 0;
  // Give the terminal back exactly as it was found. Safe to call twice.
  virtual void Close() = 0;

  // Cells are 0-based; characters are single bytes in the PC code page
  // (0xC9, 0xCD, ... are the double-line frame). attr is a console colour
  // byte: background in the high nibble, foreground in the low one.
  // Cells beyond the 80 x 25 screen are dropped by the backend.
  virtual void Write(int row0, int col0, const char* text, int n, int attr) = 0;
  // n copies of ch from the cell onward, continuing on the next rows.
  virtual void Fill(int row0, int col0, int n, char ch, int attr) = 0;

  virtual void MoveCursor(int row0, int col0) = 0;
  // block: the larger cursor shape (overwrite mode).
  virtual void SetCursorVisible(bool visible, bool block) = 0;
  virtual void Beep() = 0;
  // Make everything written so far visible (buffered backends).
  virtual void Flush() = 0;

  // Nonzero when a key can be read without waiting.
  virtual int KeyWaiting() = 0;
  // The next key: a byte 0..255 or an InputKey value. Blocks until one
  // arrives.
  virtual int ReadInput() = 0;

  // Ctrl-C ends the program (the default) or, switched off, arrives as the
  // byte 3 like any control character, for a terminal emulator that sends
  // it on to a device.
  virtual void SetInterruptKey(bool ends_program) { (void)ends_program; }
  // Leave the full-screen display for plain output on the terminal, and
  // come back. While suspended the terminal belongs to the caller, which
  // may change its modes; Resume and Close put them back, and Resume
  // repaints every cell.
  virtual void Suspend() {}
  virtual void Resume() {}
};
