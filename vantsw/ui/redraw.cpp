// Snapshot, refresh and full redraw of the shadow screen.
#include <cstring>

#include "vantsw/ui/screen_state.h"

namespace {
// Writes the cells [from, to) of one row, as stored in the shadow, in one
// run of one style.
void WriteShadowRun(int row0, int from, int to, int style) {
  ScreenState& s = Screen();
  SetStyleAttr(style);
  SetCursorPos(row0, from);
  // A row's cells are contiguous in the shadow, so the run is written straight from it.
  WriteRun(reinterpret_cast<const char*>(s.chars + CellIndex(row0, from)), to - from);
  ResetAttr();
}
}  // namespace

// The snapshot taken here is what RefreshScreen later puts back.
void SaveScreen() {
  ScreenState& s = Screen();
  std::memcpy(s.snapChars, s.chars, sizeof s.chars);
  std::memcpy(s.snapStyles, s.styles, sizeof s.styles);
}

void RequestFullRedraw() { Screen().fullRedrawPending = true; }
int FullRedrawPending() { return Screen().fullRedrawPending ? 1 : 0; }

// The shown area is first filled with spaces, then each row repaints only non-blank cells, a blank
// being a space in style 0. A run ends at a style change or at a blank cell.
void FullRedraw() {
  ScreenState& s = Screen();
  s.fullRedrawPending = false;
  SetCursorPos(0, 0);
  if (s.console) {
    s.console->Fill(0, 0, kScreenRows * kShownCols, ' ', kAttrNormal);
    NoteDrawn();
  }
  HideCursor();
  for (int r = 0; r < kScreenRows; ++r) {
    int c = 0;
    while (c < kScreenCols) {
      const int idx = CellIndex(r, c);
      if (s.chars[idx] == ' ' && s.styles[idx] == 0) {
        ++c;
        continue;
      }
      const int style = s.styles[idx];
      int e = c + 1;
      while (e < kScreenCols) {
        const int k = CellIndex(r, e);
        if (s.styles[k] != style || (s.chars[k] == ' ' && s.styles[k] == 0)) break;
        ++e;
      }
      WriteShadowRun(r, c, e, style);
      c = e;
    }
  }
}

void RefreshScreen() {
  ScreenState& s = Screen();
  if (s.fullRedrawPending) {
    // A pending full redraw copies the whole snapshot back first and then repaints everything.
    std::memcpy(s.chars, s.snapChars, sizeof s.chars);
    std::memcpy(s.styles, s.snapStyles, sizeof s.styles);
    FullRedraw();
    return;
  }
  // Only cells that differ from the snapshot are rewritten. A run starts at the first differing
  // cell and stops at a change of snapshot style or at a cell that already matches. Each cell is
  // copied back into the shadow as it joins the run.
  for (int r = 0; r < kScreenRows; ++r) {
    int c = 0;
    while (c < kScreenCols) {
      const int idx = CellIndex(r, c);
      if (s.chars[idx] == s.snapChars[idx] && s.styles[idx] == s.snapStyles[idx]) {
        ++c;
        continue;
      }
      const int style = s.snapStyles[idx];
      int e = c;
      while (e < kScreenCols) {
        const int k = CellIndex(r, e);
        if (s.snapStyles[k] != style) break;
        if (s.chars[k] == s.snapChars[k] && s.styles[k] == s.snapStyles[k]) break;
        s.chars[k] = s.snapChars[k];
        s.styles[k] = s.snapStyles[k];
        ++e;
      }
      WriteShadowRun(r, c, e, style);
      c = e;
    }
  }
}
