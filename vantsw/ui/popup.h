#pragma once
// Popup windows: a framed rectangle over the screen that remembers the cells
// it covers and puts them back when it is closed. Close in reverse order of
// opening: a popup closed early writes its saved cells over what lies on top.

#include <cstdint>
#include <vector>

// Double-line frame characters (PC code page).
inline constexpr char kFrameTopLeft = '\xC9';
inline constexpr char kFrameHorizontal = '\xCD';
inline constexpr char kFrameTopRight = '\xBB';
inline constexpr char kFrameVertical = '\xBA';
inline constexpr char kFrameBottomLeft = '\xC8';
inline constexpr char kFrameBottomRight = '\xBC';

struct Popup {
  Popup* next = nullptr;
  Popup* prev = nullptr;
  // Covered rectangle, 0-based, inclusive.
  int16_t bottom = 0, left = 0, top = 0, right = 0;
  std::vector<uint8_t> chars;   // height x width, row by row
  std::vector<uint8_t> styles;  // same layout
};

// Corners 1-based and inclusive, frame included; title may be empty.
// Returns null (drawing nothing) when the record cannot be had.
Popup* PopupOpen(int top, int left, int bottom, int right, const char* title);
// Restores the covered cells, frees the record and nulls *handle.
// A null handle does nothing.
void PopupClose(Popup** handle);
void DrawBox(int top, int left, int bottom, int right, int framed);

// The window list (head first); for tests and for ScreenExit.
Popup* PopupListHead();
int PopupCount();
