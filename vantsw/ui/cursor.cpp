// The logical cursor, the console attribute and the bell.
#include "vantsw/ui/bottom_note.h"
#include "vantsw/ui/screen_state.h"

// The position is stored even with no console attached, so CursorRow, CursorCol and WriteRun still
// track it.
void SetCursorPos(int row0, int col0) {
  ScreenState& s = Screen();
  s.cursorRow = row0;
  s.cursorCol = col0;
  if (s.console) s.console->MoveCursor(row0, col0);
}

int CursorRow() { return Screen().cursorRow; }
int CursorCol() { return Screen().cursorCol; }

void WriteRun(const char* text, int n) {
  ScreenState& s = Screen();
  if (n <= 0) return;
  if (s.console) s.console->Write(s.cursorRow, s.cursorCol, text, n, s.attr);
  // Marks output pending before the cursor advances.
  NoteDrawn();
  s.cursorCol += n;
  // The column wraps onto following rows. Starting at kShownCols-2 with n=5 ends at column 3 of
  // the next row. On the bottom row only the column wraps and the row stays.
  while (s.cursorCol >= kShownCols) {
    s.cursorCol -= kShownCols;
    if (s.cursorRow < kScreenRows - 1) ++s.cursorRow;
  }
}

void FlushOutput() {
  ScreenState& s = Screen();
  // The flag is cleared even without a console, so NoteDrawn cannot stay stuck.
  s.drawnPending = false;
  if (!s.console) return;
  DrawBottomNote();
  s.console->Flush();
  s.lastFlush = s.now();
}

void FlushOutputIfDue() {
  ScreenState& s = Screen();
  if (s.now() - s.lastFlush >= kScreenUpdateInterval) FlushOutput();
}

// The time is taken only at the first unflushed draw. Later draws keep it, so FlushWhileDrawing
// flushes at least once per interval during long drawing.
void NoteDrawn() {
  ScreenState& s = Screen();
  if (s.drawnPending || !s.console) return;
  s.drawnPending = true;
  s.drawnSince = s.now();
}

void FlushWhileDrawing() {
  ScreenState& s = Screen();
  if (s.drawnPending && s.now() - s.drawnSince >= kScreenUpdateInterval) FlushOutput();
}

void UpdateScreen() { FlushOutput(); }
void UpdateScreenIfDue() { FlushOutputIfDue(); }

void SetStyleAttr(int style) { Screen().attr = StyleAttribute(style); }
void ResetAttr() { Screen().attr = kAttrNormal; }

void ShowCursor() {
  ScreenState& s = Screen();
  s.cursorVisible = true;
  // Overwrite mode gets the larger cursor, so the operator can see the mode.
  if (s.console) s.console->SetCursorVisible(true, s.insertMode == 0);
}

void HideCursor() {
  ScreenState& s = Screen();
  s.cursorVisible = false;
  if (s.console) s.console->SetCursorVisible(false, false);
}

int CursorVisible() { return Screen().cursorVisible ? 1 : 0; }

void Beep() {
  ScreenState& s = Screen();
  if (s.console) s.console->Beep();
}

int InsertMode() { return Screen().insertMode; }
// Any nonzero value is stored as 1, and ShowCursor compares the mode with 0.
void SetInsertMode(int on) { Screen().insertMode = on ? 1 : 0; }
