/*
 * Helpers for null-ended menu lists: counting entries, taking each entry's first capital as its
 * hot letter, drawing entries with capitals restyled, and spacing titles across the bar.
 */
#include "vantsw/ui/menu_text.h"

#include <cstring>

#include "vantsw/ui/menu.h"
#include "vantsw/ui/screen.h"

int MenuCount(const char* const* list) {
  int n = 0;
  while (list && list[n]) ++n;
  return n;
}

int HotLetter(const char* text) {
  for (const char* p = text; p && *p; ++p)
    if (*p >= 'A' && *p <= 'Z') return *p;
  return 0;
}

int FindHotLetter(const char* const* list, int key) {
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  if (key < 'A' || key > 'Z') return -1;
  for (int i = 0; list[i]; ++i)
    if (HotLetter(list[i]) == key) return i;
  return -1;
}

void DrawMenuText(const char* text, int row, int col, int width, int style, int capitalStyle) {
  PutText(text, row, col, width, ' ', style);
  char one[2] = {0, 0};
  for (int i = 0; text[i]; ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') {
      one[0] = text[i];
      PutText(one, row, col + i, 0, ' ', capitalStyle);
    }
  }
}

int MenuTitleColumn(const char* const* titles, int index) {
  const int n = MenuCount(titles);
  if (n == 0) return 1;
  int total = 0;
  for (int i = 0; i < n; ++i) total += static_cast<int>(std::strlen(titles[i]));
  // The leftover width is shared equally after each title. If kShownCols is 80, titles of 4, 4 and
  // 6 letters get gap (80 - 14) / 3 = 22, so title 1 starts at column 1 + 4 + 22 = 27.
  const int gap = (kShownCols - total) / n;
  int col = 1;
  for (int i = 0; i < index && i < n; ++i) col += static_cast<int>(std::strlen(titles[i])) + gap;
  return col;
}
