// The menu bar and the loop that hands over between bar and pull-downs.
#include <cstring>
#include <vector>

#include "vantsw/ui/menu.h"
#include "vantsw/ui/menu_text.h"
#include "vantsw/ui/screen.h"

namespace {
// The current title uses the normal styles and all others the bar's highlight styles, each with
// its capitals redrawn brighter.
void DrawTitle(const char* const* titles, int row, int index, bool current) {
  const int col = MenuTitleColumn(titles, index);
  if (current)
    DrawMenuText(titles[index], row, col, 0, kStyleNormal, kStyleBright);
  else
    DrawMenuText(titles[index], row, col, 0, kStyleHighlight, kStyleHighBright);
}

void DrawChosen(const char* const* titles, int row, int index) {
  PutText(titles[index], row, MenuTitleColumn(titles, index), 0, ' ', kStyleBright);
}
}  // namespace

int MenuBarSelect(const char* const* titles, int row, int initial) {
  const int n = MenuCount(titles);
  if (n == 0) return 0;
  // initial is 1-based and clamped into range: 0 selects the first title, and 9 with three titles
  // selects the third.
  int b = initial - 1;
  if (b < 0) b = 0;
  if (b > n - 1) b = n - 1;

  if (b != 0) {
    PutText(titles[0], row, 1, kShownCols, ' ', kStyleHighlight);
  } else {
    const int len0 = static_cast<int>(std::strlen(titles[0]));
    PutText("", row, 1 + len0, kShownCols - len0, ' ', kStyleHighlight);
  }
  for (int i = 0; i < n; ++i) DrawTitle(titles, row, i, i == b);

  for (;;) {
    const int key = WaitKey();
    if (key == kKeyLineFeed) {
      DrawChosen(titles, row, b);
      // The negative result tells MenuBar to open this title's pull-down rather than take the
      // title as the final choice.
      return -(b + 1);
    }
    if (key == kKeyEnter) {
      DrawChosen(titles, row, b);
      return b + 1;
    }
    if (key == kKeyEsc || key == kKeyF1) return 0;
    if (key == kKeyLeft || key == kKeyRight) {
      const int nb = key == kKeyLeft ? (b > 0 ? b - 1 : b) : (b < n - 1 ? b + 1 : b);
      if (nb != b) {
        DrawTitle(titles, row, b, false);
        b = nb;
        DrawTitle(titles, row, b, true);
      }
      continue;
    }
    const int found = FindHotLetter(titles, key);
    if (found < 0) {
      Beep();
      continue;
    }
    // A hot letter chooses its title at once. The previously current title is first repainted in
    // the plain bar style.
    if (found != b) PutText(titles[b], row, MenuTitleColumn(titles, b), 0, ' ', kStyleHighlight);
    DrawChosen(titles, row, found);
    return found + 1;
  }
}

int MenuBar(const char* const* tree, int row, int selection) {
  std::vector<const char*> titles;
  std::vector<const char* const*> items;
  // Splits the tree into titles plus a pointer to each title's null-ended items.
  // {"File","Open",0,"Help",0,0} gives File with Open and Help with no items.
  for (const char* const* p = tree; p && *p;) {
    titles.push_back(*p);
    items.push_back(p + 1);
    while (*p) ++p;
    ++p;  // past the null that ends this title's items
  }
  if (titles.empty()) return 0;
  titles.push_back(nullptr);

  int t = selection / 100;
  const int preselect = selection % 100;
  for (;;) {
    const int r = MenuBarSelect(titles.data(), row, t);
    if (r == 0) return 0;
    // A title without items returns 100 x title when chosen by Enter or hot letter, but after line
    // feed the bar simply runs again. A pull-down returning 0 also goes back to the bar, on title
    // t.
    t = r > 0 ? r : -r;
    const char* const* list = items[t - 1];
    int d = 0;
    if (*list == nullptr) {
      if (r > 0) return t * 100;
    } else {
      d = PullDown(list, row + 1, MenuTitleColumn(titles.data(), t - 1), preselect, 1);
    }
    if (d != 0) return t * 100 + d;
  }
}
