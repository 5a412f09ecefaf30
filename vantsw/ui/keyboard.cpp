// Key reading: the terminal's inputs become key codes, the type-ahead queue
// comes first, and hot keys are dispatched before a key reaches the caller.
#include "vantsw/ui/bottom_note.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/screen_state.h"

int ReadKey(int wait) {
  ScreenState& s = Screen();
  // Without a console (before ScreenInit, after ScreenExit) nobody can
  // answer: a wait gets Esc, so that every dialog gives up instead of
  // waiting for ever on a key that reads as "none".
  if (!s.console) return wait < 0 ? kKeyEsc : 0;
  for (;;) {
    if (s.cursorVisible) s.console->MoveCursor(s.cursorRow, s.cursorCol);
    // The one place where the picture reaches the terminal: before waiting
    // for a key, and (rate-limited) when a screen polls while it works.
    if (wait < 0)
      FlushOutput();
    else
      FlushOutputIfDue();
    // A poll never blocks, not even after skipping an ignored key.
    if (wait >= 0 && !s.console->KeyWaiting()) return 0;
    const int key = MapInputKey(s.console->ReadInput());
    if (key == kKeyInsertMarker) {
      s.insertMode = !s.insertMode;
      if (s.cursorVisible) ShowCursor();
      continue;
    }
    if (key == 0) continue;
    EndBottomNote();  // the operator has had the chance to read it
    return key;
  }
}

int GetKey(int wait) {
  ScreenState& s = Screen();
  if (s.fullRedrawPending) FullRedraw();
  for (;;) {
    int key = TakeQueuedKey();
    if (key == 0) {
      key = ReadKey(wait);
      if (key == 0) return 0;
    }
    if (!DispatchHotKey(key, -1)) return key;
  }
}

int WaitKey() { return GetKey(-1); }

void StuffKey(int key) {
  ScreenState& s = Screen();
  if (s.queued >= kTypeAheadSize) {
    // A full ring would overwrite keys not yet read; refusing the new key
    // keeps the ones already typed in order.
    Beep();
    return;
  }
  s.writeIndex = (s.writeIndex + 1) % kTypeAheadSize;
  s.queue[s.writeIndex] = key;
  ++s.queued;
}

void StuffKeys(const char* keys) {
  if (!keys) return;
  for (const char* p = keys; *p; ++p) StuffKey(KeyFromCode(static_cast<unsigned char>(*p)));
}

int KeysQueued() { return Screen().queued; }

int TakeQueuedKey() {
  ScreenState& s = Screen();
  if (s.queued <= 0) return 0;
  s.readIndex = (s.readIndex + 1) % kTypeAheadSize;
  --s.queued;
  EndBottomNote();
  return s.queue[s.readIndex];
}
