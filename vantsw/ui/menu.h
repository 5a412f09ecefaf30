#pragma once
// Menu bar, pull-down menus and the yes/no question. Menu lists are arrays
// of string pointers ended by a null entry; a menu tree is, per title, the
// title, its items and a null, with a second null after the last title.
// A title's or item's hot letter is its first capital letter.

// Selection code: 100 x title + item (both 1-based), 100 x title for a
// title without items, 0 when the operator left with Esc.
int MenuBar(const char* const* tree, int row, int selection);
// The bar alone: the chosen title (1-based), -(index + 1) when line feed
// asks for its pull-down, 0 for Esc or F1.
int MenuBarSelect(const char* const* titles, int row, int initial);
// Returns the chosen item (1-based) or 0. With stuffArrows, Left and Right
// queue Esc, the arrow and line feed so the bar moves on and opens the
// neighbour's pull-down.
int PullDown(const char* const* items, int row, int col, int initial, int stuffArrows);
// 1 for Y, S or Enter; 0 for N or Esc.
int Confirm(const char* question);

// Start column (1-based) of each title on an 80-column bar; helper shared
// by the bar and the pull-down placement.
int MenuTitleColumn(const char* const* titles, int index);
