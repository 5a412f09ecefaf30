// PutText and its relatives: the only way text reaches the console. Output
// is differential against the shadow screen, so redrawing a screen that
// hardly changed sends almost nothing to the terminal. The console shows
// what was written when a key is read (keyboard.cpp), so a screen drawn
// field by field travels as one update; only a routine that goes on
// drawing while it works (progress) is shown as it goes, at a bounded rate.
#include <cstdio>
#include <cstring>

#include "vantsw/ui/screen_state.h"

void PutText(const char* text, int row, int col, int width, int fill, uint32_t flags) {
  ScreenState& s = Screen();
  if (s.fullRedrawPending) FullRedraw();
  const int row0 = NormRow(row);
  const int col0 = NormCol(col);
  const int style = flags & 7;
  if (!text) text = "";

  char work[kScreenCols + 1];
  int len = 0;
  while (len < kScreenCols && text[len]) {
    work[len] = text[len];
    ++len;
  }
  if (flags & kTextBeep) Beep();
  if (flags & kTextUpper) {
    for (int i = 0; i < len; ++i)
      if (work[i] >= 'a' && work[i] <= 'z') work[i] = static_cast<char>(work[i] - 'a' + 'A');
  }

  // Lay the cells out: padding before, text, padding after.
  char cells[kScreenCols * 2];
  int n = 0;
  if (width <= 0) {
    std::memcpy(cells, work, len);
    n = len;
  } else {
    if (width > kScreenCols) width = kScreenCols;  // keeps the work area bounded
    if (len >= width) {
      std::memcpy(cells, work, width);
    } else {
      const int pad = width - len;
      int before = 0;
      if (flags & kTextCentre)
        before = pad / 2;
      else if (flags & kTextRight)
        before = pad;
      std::memset(cells, fill, before);
      std::memcpy(cells + before, work, len);
      std::memset(cells + before + len, fill, pad - before);
    }
    n = width;
  }
  if (col0 + n > kScreenCols) n = kScreenCols - col0;

  bool wrote = false;
  int i = 0;
  while (i < n) {
    const int idx = CellIndex(row0, col0 + i);
    if (s.chars[idx] == static_cast<uint8_t>(cells[i]) && s.styles[idx] == style) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n) {
      const int k = CellIndex(row0, col0 + j);
      if (s.chars[k] == static_cast<uint8_t>(cells[j]) && s.styles[k] == style) break;
      s.chars[k] = static_cast<uint8_t>(cells[j]);
      s.styles[k] = static_cast<uint8_t>(style);
      ++j;
    }
    if (!wrote) {
      SetStyleAttr(style);
      wrote = true;
    }
    SetCursorPos(row0, col0 + i);
    WriteRun(cells + i, j - i);
    i = j;
  }
  if (wrote) ResetAttr();
  FlushWhileDrawing();
}

void WinPrintf(const char* format, int row, int col, int width, int fill, uint32_t flags, ...) {
  char buffer[136];
  va_list args;
  va_start(args, flags);
  // An encoding error leaves the buffer undefined: show nothing then.
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = 0;
  va_end(args);
  PutText(buffer, row, col, width, fill, flags);
}

void ClearToEol(int row, int col) {
  ScreenState& s = Screen();
  const int row0 = NormRow(row);
  const int col0 = NormCol(col);
  if (s.console && col0 < kShownCols) {
    s.console->Fill(row0, col0, kShownCols - col0, ' ', kAttrNormal);
    NoteDrawn();
  }
  std::memset(s.chars + CellIndex(row0, col0), ' ', kScreenCols - col0);
  std::memset(s.styles + CellIndex(row0, col0), 0, kScreenCols - col0);
}

void ClearToEnd(int row, int col) {
  ScreenState& s = Screen();
  const int row0 = NormRow(row);
  const int col0 = NormCol(col);
  const int start = row0 * kShownCols + (col0 < kShownCols ? col0 : kShownCols);
  const int total = kScreenRows * kShownCols;
  if (s.console && start < total) {
    s.console->Fill(start / kShownCols, start % kShownCols, total - start, ' ', kAttrNormal);
    NoteDrawn();
  }
  const int idx = CellIndex(row0, col0);
  std::memset(s.chars + idx, ' ', kScreenCells - idx);
  std::memset(s.styles + idx, 0, kScreenCells - idx);
}

int ShadowChar(int row0, int col0) {
  if (row0 < 0 || row0 >= kScreenRows || col0 < 0 || col0 >= kScreenCols) return ' ';
  return Screen().chars[CellIndex(row0, col0)];
}

int ShadowStyle(int row0, int col0) {
  if (row0 < 0 || row0 >= kScreenRows || col0 < 0 || col0 >= kScreenCols) return 0;
  return Screen().styles[CellIndex(row0, col0)];
}
