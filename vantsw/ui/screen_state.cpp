/*
 * Keeps the toolkit's single ScreenState, created on first use by Screen() with default error
 * sources, and deleted and rebuilt by ScreenReset. NormRow and NormCol turn 1-based toolkit
 * coordinates into clamped 0-based shadow indexes. FreePopupList deletes the window records.
 */
#include "vantsw/ui/screen_state.h"

#include <cstring>

ScreenState::ScreenState() {
  std::memset(chars, ' ', sizeof chars);
  std::memset(styles, 0, sizeof styles);
  std::memset(snapChars, ' ', sizeof snapChars);
  std::memset(snapStyles, 0, sizeof snapStyles);
}

namespace {
ScreenState* g_state = nullptr;

void SetDefaultSources(ErrorWindowSources& sources) {
  sources.trapErrors = [] { return 1; };
}
}  // namespace

ScreenState& Screen() {
  if (!g_state) {
    g_state = new ScreenState();
    SetDefaultSources(g_state->errorSources);
  }
  return *g_state;
}

ErrorWindowSources& ErrorSources() { return Screen().errorSources; }

void ScreenReset() {
  FreePopupList();
  delete g_state;
  g_state = nullptr;
  Screen();
}

// Example: row 0 or below gives 0, and row 30 is clamped to 25, giving 24.
int NormRow(int row) {
  if (row > kScreenRows) row = kScreenRows;
  row -= 1;
  return row < 0 ? 0 : row;
}

int NormCol(int col) {
  if (col > kScreenCols) col = kScreenCols;
  col -= 1;
  return col < 0 ? 0 : col;
}

void FreePopupList() {
  // Before the first Screen() call there is no state and no list to free.
  if (!g_state) return;
  Popup* p = g_state->popupHead;
  while (p) {
    Popup* next = p->next;
    delete p;
    p = next;
  }
  g_state->popupHead = g_state->popupTail = nullptr;
}
