#pragma once
// Hot keys: keys that act wherever a key is read (F1 prints the screen).
// A hot key is consumed by its callback and never returned to the reader;
// inside its own callback the same key is an ordinary key.

#include <functional>

using HotKeyCallback = std::function<void(int key, int position)>;

void AddHotKey(int key, HotKeyCallback callback);
// Removes the most recently added entry for key; nothing if there is none.
void RemoveHotKey(int key);
// Runs the first idle entry for key with position (-1 from GetKey, the
// cursor offset from line entry). Returns 1 when the key was consumed.
int DispatchHotKey(int key, int position);
int HotKeyCount();
// Frees every entry (ScreenInit, ScreenExit).
void ClearHotKeys();
