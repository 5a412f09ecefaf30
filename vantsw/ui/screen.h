#pragma once
// Screen, keyboard and text output: the shadow screen, differential output,
// key codes, the type-ahead queue and insert mode. Coordinates are 1-based
// (rows 1..25, columns 1..132; only 1..80 are shown) unless a name says 0.

#include <cstdarg>
#include <cstdint>

#include "vantsw/ui/console.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/style.h"

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 132;  // shadow width
inline constexpr int kShownCols = 80;    // console width
inline constexpr int kTypeAheadKeys = 100;

// PutText flags (bits 0..2 are the style code; other bits are ignored).
inline constexpr uint32_t kTextCentre = 0x20;
inline constexpr uint32_t kTextRight = 0x40;
inline constexpr uint32_t kTextUpper = 0x1000;
inline constexpr uint32_t kTextBeep = 0x2000;

// Start-up: takes the terminal over through `console` (which must outlive
// ScreenExit), blanks it, empties the shadow, the snapshot, the window list
// and the hot-key list, insert mode on. Returns nonzero on success; on
// failure the console could not be opened and *why (if given) says why.
int ScreenInit(Console* console, std::string* why = nullptr);
// Gives the terminal back and frees the window and hot-key lists.
void ScreenExit();
// Back to the state before ScreenInit, seams to their defaults (tests).
void ScreenReset();
// The console in use (null before ScreenInit), for code that must write
// around the toolkit, like a terminal emulator; call RequestFullRedraw
// afterwards.
Console* ActiveConsole();
// Ctrl-C ends the program (on, the default) or is typed as the byte 3
// (off: the terminal emulator sends it to its device).
void CtrlCEndsProgram(int on);

void PutText(const char* text, int row, int col, int width, int fill, uint32_t flags);
// printf into a 136-byte buffer, then PutText. Longer results are cut.
void WinPrintf(const char* format, int row, int col, int width, int fill, uint32_t flags, ...)
    __attribute__((format(printf, 1, 7)));
void ClearToEol(int row, int col);
void ClearToEnd(int row, int col);

// What is drawn reaches the terminal when a key is read (polls included,
// at most 20 times a second), and while a routine keeps drawing as it
// works (also at most 20 times a second). A routine that shows something
// and then works or blocks for a while without reading keys or drawing
// makes it visible first.
void UpdateScreen();
// UpdateScreen for the places where the program waits while it works (the
// link's idle routine, an exchange of the firmware loader): skipped while
// the last update is less than 1/20 s old.
void UpdateScreenIfDue();

void SaveScreen();
void RefreshScreen();
void RequestFullRedraw();
void FullRedraw();
int FullRedrawPending();

// Shadow screen, 0-based cell (row0 0..24, col0 0..131); ' ' / 0 outside.
int ShadowChar(int row0, int col0);
int ShadowStyle(int row0, int col0);

// Cursor: the logical cursor is 0-based; SetCursorPos moves the console
// cursor there too. WriteRun writes n characters at the logical cursor in
// the current attribute (console only, not the shadow) and advances it,
// wrapping at column 80.
void SetCursorPos(int row0, int col0);
int CursorRow();
int CursorCol();
void WriteRun(const char* text, int n);
void SetStyleAttr(int style);
void ResetAttr();
void ShowCursor();
void HideCursor();
int CursorVisible();

void Beep();

// Insert mode: 1 at start-up, toggled by the Insert key.
int InsertMode();
void SetInsertMode(int on);

// wait < 0 waits for a key; wait >= 0 returns 0 at once when none waits.
int ReadKey(int wait);
// Takes the type-ahead queue first, dispatches hot keys (never returned).
int GetKey(int wait);
int WaitKey();
// Appends each byte, a one-byte key code (KeyFromCode: "\x91" is F1), to
// the type-ahead queue (100 keys; extra keys are dropped with a beep rather
// than overwriting unread ones).
void StuffKeys(const char* keys);
// Appends one key (a character or a command key).
void StuffKey(int key);
int KeysQueued();
// Takes the next key of the type-ahead queue without dispatching its hot
// key (line entry dispatches with its own cursor offset); 0 when empty.
int TakeQueuedKey();
