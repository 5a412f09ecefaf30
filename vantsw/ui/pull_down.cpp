// A pull-down list of items in a popup under the menu bar.
#include <cstring>

#include "vantsw/ui/menu.h"
#include "vantsw/ui/menu_text.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {
void DrawItem(const char* const* items, int k, int row, int col, int w, bool current) {
  if (current)
    DrawMenuText(items[k], row + 1 + k, col + 1, w + 1, kStyleHighlight, kStyleHighBright);
  else
    DrawMenuText(items[k], row + 1 + k, col + 1, w + 1, kStyleNormal, kStyleBright);
}
}  // namespace

// Returns the 1-based index of the chosen item, or 0 for Esc, F1 or an empty list; w is the length
// of the longest item.
int PullDown(const char* const* items, int row, int col, int initial, int stuffArrows) {
  const int n = MenuCount(items);
  if (n == 0) return 0;
  int w = 0;
  for (int i = 0; i < n; ++i) {
    const int len = static_cast<int>(std::strlen(items[i]));
    if (len > w) w = len;
  }
  // initial is 1-based and clamped: 0 or less starts on the first item, and with 3 items an
  // initial of 5 starts on the third.
  int b = initial - 1;
  if (b < 0) b = 0;
  if (b > n - 1) b = n - 1;
  // Moved left so that the box, which reaches w + 2 columns past col, fits: with kShownCols 80, w
  // 10 and col 75, col becomes 68.
  if (col + w + 2 > kShownCols) col = kShownCols - 2 - w;

  Popup* popup = PopupOpen(row, col, row + n + 1, col + w + 2, "");
  for (int k = 0; k < n; ++k) DrawItem(items, k, row, col, w, k == b);

  for (;;) {
    const int key = WaitKey();
    if (key == kKeyEnter) {
      PopupClose(&popup);
      return b + 1;
    }
    if (key == kKeyEsc || key == kKeyF1) {
      PopupClose(&popup);
      return 0;
    }
    if (key == kKeyDown || key == kKeyUp) {
      // No wrap-around: Down on the last item and Up on the first do nothing.
      const int nb = key == kKeyDown ? (b < n - 1 ? b + 1 : b) : (b > 0 ? b - 1 : b);
      if (nb != b) {
        DrawItem(items, b, row, col, w, false);
        b = nb;
        DrawItem(items, b, row, col, w, true);
      }
      continue;
    }
    if (key == kKeyLeft || key == kKeyRight) {
      // Left and Right do something only with stuffArrows set, and then only queue Esc, the arrow
      // and a line feed through StuffKey.
      if (stuffArrows) {
        StuffKey(kKeyEsc);
        StuffKey(key);
        StuffKey(kKeyLineFeed);
      }
      continue;
    }
    const int found = FindHotLetter(items, key);
    if (found >= 0) {
      PopupClose(&popup);
      return found + 1;
    }
    Beep();
  }
}
