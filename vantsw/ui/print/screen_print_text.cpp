/*
 * Turns the shadow screen into printer text: ScreenPrintText reads each row twice, first its
 * characters through PrintCellChar and then its styles through PrintCellUnderlined. PrintCellChar
 * maps the double-line frame bytes to ASCII.
 */
#include "vantsw/ui/print/screen_print_text.h"

#include "vantsw/ui/screen.h"

char PrintCellChar(int ch) {
  ch &= 0xFF;
  switch (ch) {
    case 0xBA:
      return '|';
    case 0xBB:
    case 0xBC:
    case 0xC8:
    case 0xC9:
      return '+';
    case 0xCD:
      return '-';
    default:
      break;
  }
  if (ch < 0x20 || ch >= 0x80) return '.';
  return static_cast<char>(ch);
}

bool PrintCellUnderlined(int style) { return style != kStyleNormal && style != kStyleBright; }

std::string ScreenPrintText() {
  std::string page;
  // Each row takes 2 * kShownCols + 3 characters (two rows of cells, a CR, then CR LF), plus one
  // for the form feed.
  page.reserve(kScreenRows * (2 * kShownCols + 3) + 1);
  for (int row0 = 0; row0 < kScreenRows; ++row0) {
    for (int col0 = 0; col0 < kShownCols; ++col0) page += PrintCellChar(ShadowChar(row0, col0));
    page += '\r';
    for (int col0 = 0; col0 < kShownCols; ++col0)
      page += PrintCellUnderlined(ShadowStyle(row0, col0)) ? '_' : ' ';
    page += "\r\n";
  }
  page += '\f';
  return page;
}
