// The terminal backend's key decoding, fed byte strings through a pipe in
// place of a keyboard, with the terminal descriptions the program meets.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vantsw/ui/console.h"
#include "vantsw/ui/ncurses_keys.h"

namespace {
// Everything the backend would make of the bytes, in order. Sets *known to
// false when the terminal description is not installed here.
std::vector<int> Decode(const char* term, const std::string& bytes, bool* known) {
  std::vector<int> inputs;
  int fds[2];
  if (pipe(fds) != 0) return inputs;
  if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return inputs;
  close(fds[1]);
  FILE* in = fdopen(fds[0], "r");
  FILE* out = std::fopen("/dev/null", "w");
  SCREEN* screen = newterm(term, out, in);
  *known = screen != nullptr;
  if (screen) {
    keypad(stdscr, TRUE);
    DefineExtraKeySequences();
    wint_t wch = 0;
    for (int rc; (rc = get_wch(&wch)) != ERR;)
      inputs.push_back(rc == KEY_CODE_YES ? InputFromCursesKey(static_cast<int>(wch))
                                          : InputFromCharacter(wch, false));
    endwin();
    delscreen(screen);
  }
  std::fclose(in);
  std::fclose(out);
  return inputs;
}
}  // namespace

TEST(NcursesKeysTest, SequencesDecodeOnEachTerminalType) {
  const std::vector<int> common = {kInputUp,       kInputDown,     kInputRight,   kInputLeft,
                                   kInputUp,       kInputDown,     kInputHome,    kInputEnd,
                                   kInputInsert,   kInputDelete,   kInputPageUp,  kInputPageDown,
                                   kInputF1,       kInputF1 + 3,   kInputF1 + 4,  kInputF10,
                                   'x'};
  const std::string commonBytes =
      "\033[A\033[B\033[C\033[D\033OA\033OB\033[1~\033[4~\033[2~\033[3~\033[5~\033[6~"
      "\033OP\033OS\033[15~\033[21~x";
  // The terminal's own modified keys (ctrl-Down, alt-Down, ctrl-End,
  // ctrl-shift-End, alt-Home, ctrl-Left, shift-F1, ctrl-Delete, F12) have no
  // code: they must neither turn into arrows, Insert or Delete nor arrive
  // byte by byte as an Esc and letters.
  const std::string modified =
      "\033[1;5B\033[1;3B\033[1;5F\033[1;6F\033[1;3H\033[1;5D\033[1;2P\033[3;5~\033[24~x";
  const std::vector<int> ignored = {kInputOther, kInputOther, kInputOther, kInputOther, kInputOther,
                                    kInputOther, kInputOther, kInputOther, kInputOther, 'x'};
  const struct {
    const char* term;
    std::string bytes;
    std::vector<int> inputs;
  } cases[] = {
      {"xterm-256color", commonBytes, common},
      {"screen-256color", commonBytes, common},
      {"tmux-256color", commonBytes, common},
      {"linux", "\033[[A\033[[E\033[A\033[1~x", {kInputF1, kInputF1 + 4, kInputUp, kInputHome, 'x'}},
      {"xterm-256color", modified, ignored},
      {"screen-256color", modified, ignored},
      {"linux", modified, ignored},
  };
  for (const auto& c : cases) {
    bool known = false;
    const std::vector<int> got = Decode(c.term, c.bytes, &known);
    if (!known) continue;
    EXPECT_EQ(got, c.inputs) << c.term;
  }
}
