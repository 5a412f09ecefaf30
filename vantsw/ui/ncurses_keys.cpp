#define NCURSES_WIDECHAR 1
#include "vantsw/ui/ncurses_keys.h"

#include <curses.h>

#include <cstdio>
#include <cstdlib>

#include "vantsw/ui/console.h"
#include "vantsw/ui/cp437.h"

namespace {
// Codes for the sequences we add. ncurses numbers a terminal's extended keys
// (xterm's ctrl-, alt- and shift- variants of the cursor keys) upward from
// KEY_MAX + 1, so our codes start above the highest one the terminal
// description uses; below it ctrl-Down would come back as one of our keys.
// 0 until DefineExtraKeySequences has run.
int g_ownBase = 0;
constexpr int kOwnCount = kInputOther - kInputF1;
// Far more than any terminal description defines.
constexpr int kExtendedScan = 4096;

int FirstFreeCode() {
  int highest = KEY_MAX;
  for (int code = KEY_MAX + 1; code <= KEY_MAX + kExtendedScan; ++code) {
    if (char* bound = keybound(code, 0)) {
      std::free(bound);
      highest = code;
    }
  }
  return highest + 1;
}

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
    {"\033[20~", kInputF1 + 8}, {"\033[21~", kInputF10},   {"\033[Z", kInputBackTab},
    // Linux console F1..F5.
    {"\033[[A", kInputF1},    {"\033[[B", kInputF1 + 1}, {"\033[[C", kInputF1 + 2},
    {"\033[[D", kInputF1 + 3}, {"\033[[E", kInputF1 + 4},
};
// The ctrl-, alt- and shift- variants of the cursor and function keys in
// the form xterm and tmux send them (ESC [ 1 ; m X and ESC [ n ; m ~). They
// have no code in the program; a terminal description that lacks them
// would hand them over byte by byte, and their leading Esc would abort the
// dialog on screen. Known as one key, they are skipped.
void DefineModifiedKeys() {
  const int ignored = g_ownBase + kOwnCount;
  char sequence[16];
  for (int m = 2; m <= 8; ++m) {
    for (const char* x = "ABCDHFPQRS"; *x; ++x) {
      std::snprintf(sequence, sizeof sequence, "\033[1;%d%c", m, *x);
      if (key_defined(sequence) == 0) define_key(sequence, ignored);
    }
    for (int n : {2, 3, 5, 6, 15, 17, 18, 19, 20, 21, 23, 24}) {
      std::snprintf(sequence, sizeof sequence, "\033[%d;%d~", n, m);
      if (key_defined(sequence) == 0) define_key(sequence, ignored);
    }
  }
  for (const char* f : {"\033[23~", "\033[24~"})  // F11, F12
    if (key_defined(f) == 0) define_key(f, ignored);
}
}  // namespace

void DefineExtraKeySequences() {
  g_ownBase = FirstFreeCode();
  for (const Extra& e : kExtras) {
    // Only where the terminal description has nothing for the sequence, so
    // that its own definitions keep priority.
    if (key_defined(e.sequence) == 0) define_key(e.sequence, g_ownBase + (e.input - kInputF1));
  }
  DefineModifiedKeys();
}

int InputFromCursesKey(int code) {
  if (g_ownBase > 0 && code >= g_ownBase && code < g_ownBase + kOwnCount) return kInputF1 + (code - g_ownBase);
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
    case KEY_BTAB: return kInputBackTab;
    case KEY_ENTER: return 13;
    default: return kInputOther;
  }
}

int InputFromCharacter(unsigned int ch, bool utf8) {
  // Most terminals send DEL for the Backspace key.
  if (ch == 0x7F) return kInputBackspace;
  if (ch < 0x80) return static_cast<int>(ch);
  if (!utf8) return ch <= 0xFF ? static_cast<int>(ch) : kInputForeignCharacter;
  const int b = UnicodeToCp437(static_cast<char32_t>(ch));
  return b >= 0 ? b : kInputForeignCharacter;
}
