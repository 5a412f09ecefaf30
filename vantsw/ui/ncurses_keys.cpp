#define NCURSES_WIDECHAR 1
#include "vantsw/ui/ncurses_keys.h"

#include <curses.h>

#include "vantsw/ui/console.h"
#include "vantsw/ui/cp437.h"

namespace {
// Our own codes for sequences ncurses does not know, above its KEY_MAX.
constexpr int kOwnBase = KEY_MAX + 1;

struct Extra {
  const char* sequence;
  int input;
};

const Extra kExtras[] = {
    {"\033[A", kInputUp},     {"\033[B", kInputDown},    {"\033[C", kInputRight},
    {"\033[D", kInputLeft},   {"\033OA", kInputUp},      {"\033OB", kInputDown},
    {"\033OC", kInputRight},  {"\033OD", kInputLeft},    {"\033[H", kInputHome},
    {"\033[F", kInputEnd},    {"\033OH", kInputHome},    {"\033OF", kInputEnd},
    {"\033[1~", kInputHome},  {"\033[4~", kInputEnd},    {"\033[7~", kInputHome},
    {"\033[8~", kInputEnd},   {"\033[2~", kInputInsert}, {"\033[3~", kInputDelete},
    {"\033[5~", kInputPageUp}, {"\033[6~", kInputPageDown},
    {"\033OP", kInputF1},     {"\033OQ", kInputF1 + 1},  {"\033OR", kInputF1 + 2},
    {"\033OS", kInputF1 + 3}, {"\033[11~", kInputF1},    {"\033[12~", kInputF1 + 1},
    {"\033[13~", kInputF1 + 2}, {"\033[14~", kInputF1 + 3}, {"\033[15~", kInputF1 + 4},
    {"\033[17~", kInputF1 + 5}, {"\033[18~", kInputF1 + 6}, {"\033[19~", kInputF1 + 7},
    {"\033[20~", kInputF1 + 8}, {"\033[21~", kInputF10},
    // Linux console F1..F5.
    {"\033[[A", kInputF1},    {"\033[[B", kInputF1 + 1}, {"\033[[C", kInputF1 + 2},
    {"\033[[D", kInputF1 + 3}, {"\033[[E", kInputF1 + 4},
};
}  // namespace

void DefineExtraKeySequences() {
  for (const Extra& e : kExtras) {
    // Only where the terminal description has nothing for the sequence, so
    // that its own definitions keep priority.
    if (key_defined(e.sequence) == 0) define_key(e.sequence, kOwnBase + (e.input - kInputF1));
  }
}

int InputFromCursesKey(int code) {
  if (code >= kOwnBase && code < kOwnBase + (kInputOther - kInputF1)) return kInputF1 + (code - kOwnBase);
  if (code >= KEY_F(1) && code <= KEY_F(10)) return kInputF1 + (code - KEY_F(1));
  switch (code) {
    case KEY_UP: return kInputUp;
    case KEY_DOWN: return kInputDown;
    case KEY_LEFT: return kInputLeft;
    case KEY_RIGHT: return kInputRight;
    case KEY_HOME: case KEY_FIND: case KEY_A1: case KEY_BEG: return kInputHome;
    case KEY_END: case KEY_SELECT: case KEY_C1: return kInputEnd;
    case KEY_PPAGE: case KEY_A3: return kInputPageUp;
    case KEY_NPAGE: case KEY_C3: return kInputPageDown;
    case KEY_IC: return kInputInsert;
    case KEY_DC: return kInputDelete;
    case KEY_BACKSPACE: return kInputBackspace;
    case KEY_ENTER: return 13;
    default: return kInputOther;
  }
}

int InputFromCharacter(unsigned int ch, bool utf8) {
  // Most terminals send DEL for the Backspace key.
  if (ch == 0x7F) return kInputBackspace;
  if (ch < 0x80) return static_cast<int>(ch);
  if (!utf8) return ch <= 0xFF ? static_cast<int>(ch) : kInputOther;
  const int b = UnicodeToCp437(static_cast<char32_t>(ch));
  return b >= 0 ? b : kInputOther;
}
