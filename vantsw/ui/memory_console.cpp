/*
 * Keeps an 80 x 25 picture of characters and attributes that Write and Fill update, logs each
 * Write as a Run, and counts writes, beeps and flushes. Type and Press fill a queue of scripted
 * inputs. Type turns one-byte key codes back into the inputs a terminal would send, so MapInputKey
 * yields the same keys again. KeyWaiting and ReadInput throw KeyScriptExhausted once the script is
 * used up.
 */
#include "vantsw/ui/memory_console.h"

#include <cstring>

MemoryConsole::MemoryConsole() {
  std::memset(chars_, ' ', sizeof chars_);
  std::memset(attrs_, 0x07, sizeof attrs_);
}

namespace {
// The terminal input that produces a one-byte key code of the upper half,
// or the byte itself (a code page character) when it names no key.
int InputForCode(unsigned char c) {
  // Codes 0x91..0x9A map onto the F-key inputs by offset, so "\x93" becomes kInputF1 + 2, which is
  // F3.
  if (c >= 0x91 && c <= 0x9A) return kInputF1 + (c - 0x91);
  switch (c) {
    case 0x89: return kInputBackTab;
    case 0x8A: return kInputDown;
    case 0x8B: return kInputUp;
    case 0x8C: return kInputLeft;
    case 0x8D: return kInputRight;
    case 0xB1: return kInputHome;
    case 0xB2: return kInputEnd;
    // No InputKey exists for these, so the ctrl byte itself is queued, and MapInputKey's switch
    // turns 0x19 back into kKeyCtrlY.
    case 0xB3: return 0x19;  // ctrl-Y
    case 0xB4: return 0x04;  // ctrl-D
    case 0xB5: return 0x15;  // ctrl-U
    case 0xB6: return 0x06;  // ctrl-F
    case 0xB7: return 0x12;  // ctrl-R
    case 0xB8: return kInputDelete;
    case 0xB9: return kInputBackspace;
    case 0xBA: return kInputPageDown;
    case 0xBB: return kInputPageUp;
    default: return c;
  }
}
}  // namespace

void MemoryConsole::Type(std::string_view bytes) {
  for (unsigned char c : bytes) script_.push_back(InputForCode(c));
}

void MemoryConsole::Press(std::initializer_list<int> inputs) {
  for (int input : inputs) script_.push_back(input);
}

char MemoryConsole::CharAt(int row, int col) const {
  // Rows and columns are 1-based here, unlike Write's 0-based row0/col0. A cell off the screen
  // reads as a blank.
  if (row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
  return chars_[(row - 1) * kCols + (col - 1)];
}

int MemoryConsole::AttrAt(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return 0;
  return attrs_[(row - 1) * kCols + (col - 1)];
}

std::string MemoryConsole::RowText(int row) const { return Text(row, 1, kCols); }

std::string MemoryConsole::Snapshot() const {
  std::string rows;
  for (int r = 1; r <= kRows; ++r) rows += RowText(r) + "\n";
  return rows;
}

std::string MemoryConsole::Text(int row, int col, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) out += CharAt(row, col + i);
  return out;
}

void MemoryConsole::ClearLog() {
  runs_.clear();
  writes_ = 0;
  beeps_ = 0;
  flushes_ = 0;
}

int MemoryConsole::Open(std::string*) {
  open_ = true;
  return 1;
}

void MemoryConsole::Close() { open_ = false; }

void MemoryConsole::Write(int row0, int col0, const char* text, int n, int attr) {
  ++writes_;
  runs_.push_back({row0, col0, std::string(text, n), attr});
  for (int i = 0; i < n; ++i) {
    const int c = col0 + i;
    // Cells past an edge are dropped one by one rather than wrapped, while the Run above still
    // records the whole text.
    if (row0 < 0 || row0 >= kRows || c < 0 || c >= kCols) continue;
    chars_[row0 * kCols + c] = text[i];
    attrs_[row0 * kCols + c] = static_cast<uint8_t>(attr);
  }
}

void MemoryConsole::Fill(int row0, int col0, int n, char ch, int attr) {
  ++writes_;
  // Fill walks the flat index, so it wraps onto the next rows. With row0 0, col0 78 and n 4, it
  // fills the last two cells of row 0 and the first two of row 1.
  for (int i = row0 * kCols + col0; n > 0 && i < kRows * kCols; ++i, --n) {
    if (i < 0) continue;
    chars_[i] = ch;
    attrs_[i] = static_cast<uint8_t>(attr);
  }
}

void MemoryConsole::MoveCursor(int row0, int col0) {
  cursorRow_ = row0;
  cursorCol_ = col0;
}

void MemoryConsole::SetCursorVisible(bool visible, bool) { cursorVisible_ = visible; }

void MemoryConsole::Beep() { ++beeps_; }

int MemoryConsole::KeyWaiting() {
  if (!script_.empty()) {
    emptyPolls_ = 0;
    return 1;
  }
  // A program polling an empty script for this long is waiting for a key
  // that will never come.
  if (++emptyPolls_ > pollLimit_) throw KeyScriptExhausted();
  return 0;
}

int MemoryConsole::ReadInput() {
  if (script_.empty()) throw KeyScriptExhausted();
  const int input = script_.front();
  script_.pop_front();
  return input;
}
