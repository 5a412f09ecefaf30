#pragma once
// The console toolkit's program-wide state in one object, so that tests can
// put it back to a known start with ScreenReset.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantsw/ui/console.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

inline constexpr int kScreenCells = kScreenRows * kScreenCols;
inline constexpr int kTypeAheadSize = kTypeAheadKeys;

struct HotKeyEntry {
  int key = 0;
  HotKeyCallback callback;
  bool busy = false;
};

struct ScreenState {
  Console* console = nullptr;

  // What the toolkit has put on the console: characters and style codes.
  uint8_t chars[kScreenCells];
  uint8_t styles[kScreenCells];
  // Set by SaveScreen, brought back by RefreshScreen.
  uint8_t snapChars[kScreenCells];
  uint8_t snapStyles[kScreenCells];
  // Somebody wrote around the toolkit: the shadow is not to be trusted.
  bool fullRedrawPending = false;

  int cursorRow = 0, cursorCol = 0;  // logical cursor, 0-based
  int attr = kAttrNormal;
  bool cursorVisible = false;
  int insertMode = 1;

  // Type-ahead ring: stored at (write + 1) mod size, read at (read + 1).
  int queue[kTypeAheadSize] = {};  // keys (keys.h), not key codes
  int queued = 0, readIndex = 0, writeIndex = 0;

  Popup* popupHead = nullptr;
  Popup* popupTail = nullptr;

  // shared_ptr: an entry may be removed by the callback it is running.
  std::vector<std::shared_ptr<HotKeyEntry>> hotKeys;

  ErrorWindowSources errorSources;

  // The bottom-row note of an untrapped failure (bottom_note.h).
  std::string note;
  int noteCol0 = 0;
  bool noteShown = false;

  // When the console last showed what was drawn, and since when something
  // drawn has been waiting to be shown (unset: nothing waits). `now` is a
  // seam for tests.
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  std::chrono::steady_clock::time_point lastFlush{};
  std::chrono::steady_clock::time_point drawnSince{};
  bool drawnPending = false;

  ScreenState();
};

ScreenState& Screen();
// Cell index in the shadow arrays.
inline int CellIndex(int row0, int col0) { return row0 * kScreenCols + col0; }
// 1-based toolkit coordinate to 0-based, clamped to the shadow screen.
int NormRow(int row);
int NormCol(int col);
// At most 20 updates a second while the program works: progress and
// polled values change visibly, and a serial console at 9600 baud is not
// flooded with pictures nobody can read that fast.
inline constexpr std::chrono::milliseconds kScreenUpdateInterval{50};
// Makes everything drawn so far visible on the console.
void FlushOutput();
// The same, unless the console was updated less than kScreenUpdateInterval
// ago (polls for keys, idle routines).
void FlushOutputIfDue();
// Notes console output that is not yet shown; drawing calls it.
void NoteDrawn();
// After drawing: shows what was drawn once the oldest change not yet shown
// is kScreenUpdateInterval old. A screen drawn in one go between two key
// reads stays one update; a routine that keeps drawing while it works
// shows its progress as it goes.
void FlushWhileDrawing();
// Frees every popup record without restoring the screen.
void FreePopupList();
