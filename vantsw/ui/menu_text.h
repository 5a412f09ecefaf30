#pragma once
// Helpers shared by the menu bar and the pull-down: counting null-ended
// lists, hot letters and drawing a text with its capitals in another style.

int MenuCount(const char* const* list);
// First capital letter A..Z of text, or 0 when it has none.
int HotLetter(const char* text);
// Index of the first entry whose hot letter is key (either case), or -1.
int FindHotLetter(const char* const* list, int key);
// Draws text at row/col in `style` (padded to width), then every capital
// letter again in `capitalStyle`.
void DrawMenuText(const char* text, int row, int col, int width, int style, int capitalStyle);
