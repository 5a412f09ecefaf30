/*
 * Keeps the note's text and start column in the shared screen state, apart from the shadow cells.
 * ShowBottomNote fits the text into place and flushes it, DrawBottomNote paints it over the bottom
 * row, and EndBottomNote repaints the shadow cells it covered.
 */
#include "vantsw/ui/bottom_note.h"

#include "vantsw/ui/screen_state.h"

namespace {
constexpr int kNoteRow0 = kScreenRows - 1;
constexpr int kNoteCol0 = 39;   // column 40
constexpr int kNoteWidth = 40;  // to column 79
constexpr int kNoteEnd0 = kNoteCol0 + kNoteWidth;
}  // namespace

void ShowBottomNote(const std::string& text) {
  EndBottomNote();
  ScreenState& s = Screen();
  std::string cells = text.substr(0, kNoteEnd0);
  int col0 = kNoteCol0;
  // Longer text starts further left so it still ends at column 79: 45 characters start at index
  // 34.
  if (static_cast<int>(cells.size()) > kNoteWidth) col0 = kNoteEnd0 - static_cast<int>(cells.size());
  // Short text is padded with blanks to the full 40 cells, so the whole note area is painted.
  cells.resize(static_cast<size_t>(kNoteEnd0 - col0), ' ');
  s.note = cells;
  s.noteCol0 = col0;
  s.noteShown = true;
  // Nothing waits for a key here, so nothing else would show it.
  FlushOutput();
}

std::string BottomNote() {
  const ScreenState& s = Screen();
  if (!s.noteShown) return {};
  // Trailing padding is trimmed, so the caller gets back the text as it was shown.
  const size_t end = s.note.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.note.substr(0, end + 1);
}

void DrawBottomNote() {
  ScreenState& s = Screen();
  if (!s.noteShown || !s.console) return;
  s.console->Write(kNoteRow0, s.noteCol0, s.note.data(), static_cast<int>(s.note.size()),
                   StyleAttribute(kStyleAlert));
}

void EndBottomNote() {
  ScreenState& s = Screen();
  if (!s.noteShown) return;
  s.noteShown = false;
  if (!s.console) return;
  // The screen's own cells come back, one run per style.
  const int end = s.noteCol0 + static_cast<int>(s.note.size());
  for (int c = s.noteCol0; c < end;) {
    const int style = s.styles[CellIndex(kNoteRow0, c)];
    int e = c + 1;
    while (e < end && s.styles[CellIndex(kNoteRow0, e)] == style) ++e;
    s.console->Write(kNoteRow0, c, reinterpret_cast<const char*>(s.chars + CellIndex(kNoteRow0, c)), e - c,
                     StyleAttribute(style));
    c = e;
  }
  NoteDrawn();
}
