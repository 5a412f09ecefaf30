#pragma once
// A Console in memory for tests: shows what the program put on an 80 x 25
// screen, records every run written and serves scripted keys. When the
// script runs out while the program waits for a key it throws
// KeyScriptExhausted, so the test fails at once instead of hanging.

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vantsw/ui/console.h"

struct KeyScriptExhausted : std::runtime_error {
  KeyScriptExhausted()
      : std::runtime_error("scripted keys ran out while the program waited for a key") {}
};

class MemoryConsole : public Console {
 public:
  struct Run {
    int row0, col0;
    std::string text;
    int attr;
  };

  MemoryConsole();

  // --- script ---
  // Keystrokes written as one-byte key codes: a byte from 0x80 up that
  // names a command key arrives as the terminal's input for that key
  // ("\x9A" is F10, "\x8A" Down), other bytes as typed characters
  // (printable characters, Enter, Esc, line feed; the ctrl bytes of the key
  // table become their keys, "\x08" is Backspace).
  void Type(std::string_view bytes);
  // Inputs one by one: typed characters 0..255 (0x97 is the code page's
  // u grave, not F7) or InputKey values (kInputInsert ...).
  void Press(std::initializer_list<int> inputs);
  size_t KeysLeft() const { return script_.size(); }
  // How many polls with an empty script count as "waiting forever".
  void SetPollLimit(int polls) { pollLimit_ = polls; }

  // --- what the terminal shows (1-based, like the toolkit) ---
  char CharAt(int row, int col) const;
  int AttrAt(int row, int col) const;
  std::string RowText(int row) const;  // all 80 columns
  std::string Text(int row, int col, int n) const;

  // --- what the program sent ---
  const std::vector<Run>& Runs() const { return runs_; }
  int Writes() const { return writes_; }  // Write and Fill calls
  int Beeps() const { return beeps_; }
  // Flush calls: how often the terminal would have been updated.
  int Flushes() const { return flushes_; }
  // Runs at every Flush, when the picture would reach the terminal: a test
  // looks at the screen there to see what the operator saw, and when.
  std::function<void()> onFlush;
  // The 80 x 25 screen, rows joined by line feeds.
  std::string Snapshot() const;
  void ClearLog();
  int CursorRow0() const { return cursorRow_; }
  int CursorCol0() const { return cursorCol_; }
  bool CursorShown() const { return cursorVisible_; }
  bool IsOpen() const { return open_; }

  // Console
  int Open(std::string* why) override;
  void Close() override;
  void Write(int row0, int col0, const char* text, int n, int attr) override;
  void Fill(int row0, int col0, int n, char ch, int attr) override;
  void MoveCursor(int row0, int col0) override;
  void SetCursorVisible(bool visible, bool block) override;
  void Beep() override;
  void Flush() override {
    ++flushes_;
    if (onFlush) onFlush();
  }
  int KeyWaiting() override;
  int ReadInput() override;

 private:
  static constexpr int kRows = 25, kCols = 80;
  char chars_[kRows * kCols];
  uint8_t attrs_[kRows * kCols];
  std::deque<int> script_;
  std::vector<Run> runs_;
  int writes_ = 0, beeps_ = 0, flushes_ = 0;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool cursorVisible_ = true;
  bool open_ = false;
  int emptyPolls_ = 0;
  int pollLimit_ = 10000;
};
