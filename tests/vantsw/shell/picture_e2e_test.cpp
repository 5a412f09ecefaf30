// The real terminal shows what the in-memory console shows. vantsw runs in
// tmux on the ncurses console, which sends the terminal only what changed,
// once per key wait; the same keys run the shell in this process on a
// MemoryConsole. After every key, tmux's screen (characters, colours and
// the cursor) must equal the memory console's picture at that key wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"
#include "vantsw/comm/setup/setup_state.h"
#include "vantsw/config/config_state.h"
#include "vantsw/shell/install_actions.h"
#include "vantsw/shell/shell.h"
#include "vantsw/shell/shell_state.h"
#include "vantsw/ui/cp437.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictureRows = 25, kPictureCols = 80;

struct Cell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // terminal colour numbers, -1 the default
  // tmux leaves out the blanks at the end of a line that were cleared
  // rather than written, whatever their background; their colours are
  // not known.
  bool colourKnown = true;
};

struct Picture {
  std::vector<Cell> cells = std::vector<Cell>(kPictureRows * kPictureCols);
  bool cursorShown = false;
  int cursorRow = 0, cursorCol = 0;
};

// A PC colour nibble as the ncurses console sets it on a 256-colour terminal.
int TerminalColour(int nibble) {
  return ((nibble & 1) ? 4 : 0) | ((nibble & 2) ? 2 : 0) | ((nibble & 4) ? 1 : 0) | ((nibble & 8) ? 8 : 0);
}

// The memory console's picture, recorded at each key read: the moment the
// program waits and the terminal has been updated.
class SnapshotConsole : public MemoryConsole {
 public:
  int KeyWaiting() override {
    polled_ = MemoryConsole::KeyWaiting() != 0;
    return polled_ ? 1 : 0;
  }
  int ReadInput() override {
    if (!polled_) shots.push_back(Take());
    polled_ = false;
    return MemoryConsole::ReadInput();
  }
  std::vector<Picture> shots;

 private:
  Picture Take() const {
    Picture p;
    for (int r = 0; r < kPictureRows; ++r)
      for (int c = 0; c < kPictureCols; ++c) {
        Cell& cell = p.cells[r * kPictureCols + c];
        const auto b = static_cast<unsigned char>(CharAt(r + 1, c + 1));
        cell.ch = b == 0 ? U' ' : Cp437ToUnicode(b);
        cell.fg = TerminalColour(AttrAt(r + 1, c + 1) & 0x0F);
        cell.bg = TerminalColour(AttrAt(r + 1, c + 1) >> 4);
      }
    p.cursorShown = CursorShown();
    p.cursorRow = CursorRow0();
    p.cursorCol = CursorCol0();
    return p;
  }
  bool polled_ = false;
};

// capture-pane -e: text with SGR colour changes that carry across lines.
Picture ParseCapture(const std::string& text) {
  Picture p;
  for (Cell& cell : p.cells) cell.colourKnown = false;
  int fg = -1, bg = -1, row = 0, col = 0;
  for (size_t i = 0; i < text.size() && row < kPictureRows;) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    if (b == 0x1B) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        size_t end = text.find_first_of("ABCDEFGHJKSTfhlmr", i + 2);
        if (end == std::string::npos) break;
        if (text[end] == 'm') {
          std::vector<int> ps;
          std::stringstream in(text.substr(i + 2, end - i - 2));
          for (std::string part; std::getline(in, part, ';');) ps.push_back(part.empty() ? 0 : std::stoi(part));
          if (ps.empty()) ps.push_back(0);
          for (size_t k = 0; k < ps.size(); ++k) {
            const int v = ps[k];
            if (v == 0) fg = bg = -1;
            else if (v >= 30 && v <= 37) fg = v - 30;
            else if (v >= 90 && v <= 97) fg = v - 90 + 8;
            else if (v == 39) fg = -1;
            else if (v >= 40 && v <= 47) bg = v - 40;
            else if (v >= 100 && v <= 107) bg = v - 100 + 8;
            else if (v == 49) bg = -1;
            else if ((v == 38 || v == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
              (v == 38 ? fg : bg) = ps[k + 2];
              k += 2;
            }
          }
        }
        i = end + 1;
      } else {
        i += 3;  // a character-set designation such as ESC ( B
      }
      continue;
    }
    // One UTF-8 sequence.
    char32_t u = b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra) u = b & (0x3F >> extra);
    for (++i; extra > 0 && i < text.size(); --extra, ++i) u = (u << 6) | (text[i] & 0x3F);
    if (col < kPictureCols) p.cells[row * kPictureCols + col] = Cell{u, fg, bg, true};
    ++col;
  }
  return p;
}

// The first differences, empty when the pictures agree. A blank shows only
// its background, so a blank's foreground is not compared.
std::string Differences(const Picture& want, const Picture& got) {
  std::string out;
  int shown = 0;
  for (int i = 0; i < kPictureRows * kPictureCols && shown < 5; ++i) {
    const Cell& w = want.cells[i];
    const Cell& g = got.cells[i];
    if (w.ch == g.ch && (!g.colourKnown || (w.bg == g.bg && (w.ch == U' ' || w.fg == g.fg)))) continue;
    char line[160];
    std::snprintf(line, sizeof line, "row %d col %d: want U+%04X fg %d bg %d, got U+%04X fg %d bg %d\n",
                  i / kPictureCols + 1, i % kPictureCols + 1, static_cast<unsigned>(w.ch), w.fg, w.bg,
                  static_cast<unsigned>(g.ch), g.fg, g.bg);
    out += line;
    ++shown;
  }
  if (want.cursorShown != got.cursorShown)
    out += std::string("cursor ") + (want.cursorShown ? "hidden, want shown\n" : "shown, want hidden\n");
  else if (want.cursorShown && (want.cursorRow != got.cursorRow || want.cursorCol != got.cursorCol))
    out += "cursor at " + std::to_string(got.cursorRow + 1) + "," + std::to_string(got.cursorCol + 1) +
           ", want " + std::to_string(want.cursorRow + 1) + "," + std::to_string(want.cursorCol + 1) + "\n";
  return out;
}

Picture TmuxPicture(TmuxSession& tmux) {
  Picture p = ParseCapture(tmux.CaptureCells());
  std::istringstream cursor(tmux.Display("#{cursor_flag} #{cursor_y} #{cursor_x}"));
  int flag = 0;
  cursor >> flag >> p.cursorRow >> p.cursorCol;
  p.cursorShown = flag != 0;
  return p;
}

// Fifty devices and fifty map entries, so that both editors scroll.
std::string FiftyEntryFile() {
  std::string bytes(2 + 5520, '\0');
  auto word = [&](size_t at, unsigned v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
  };
  word(0, 1001);
  word(2, 50);
  for (int i = 0; i < 50; ++i) word(4 + 2 * i, i % 3 ? 0x0102 : 0x0233);
  word(2 + 518, 13);
  for (int i = 0; i < 50; ++i) {
    const size_t at = 2 + 520 + 10 * i;
    word(at, 100 + 4 * i);
    word(at + 2, 513 + 4 * i);
    word(at + 4, 4);
    word(at + 6, i % 5 ? 0 : 0x00F0);
    word(at + 8, i % 16);
  }
  return bytes;
}

struct Key {
  const char* tmux;  // send-keys name
  char code;         // the program's key code
};

TEST(PictureTest, RealTerminalShowsTheMemoryConsolesPictureAfterEveryKey) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  char pattern[] = "/tmp/vant-picture-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  struct RemoveOnExit {
    fs::path path;
    ~RemoveOnExit() { fs::remove_all(path); }
  } cleanup{dir};
  std::ofstream(dir / "MAP50.VTM", std::ios::binary) << FiftyEntryFile();

  // No setup file: the error window, then the link form. Then menus and a
  // pull-down, the file picker's name field, the configuration screen, the
  // map editor and the layout editor (moves, a scroll, field moves), and
  // an error popup opened and cleared.
  std::vector<Key> keys = {{"F10", '\x9A'}, {"Escape", '\x1B'}, {"f", 'f'}, {"Down", '\x8A'},
                           {"Down", '\x8A'}, {"Escape", '\x1B'}, {"f", 'f'}, {"r", 'r'},
                           {"M", 'M'},       {"A", 'A'},         {"P", 'P'}, {"5", '5'},
                           {"0", '0'},       {"Enter", '\r'},    {"f", 'f'}, {"e", 'e'},
                           {"Down", '\x8A'}, {"Down", '\x8A'},   {"F5", '\x95'}};
  for (int i = 0; i < 12; ++i) keys.push_back({"Down", '\x8A'});
  keys.insert(keys.end(), {{"Right", '\x8D'}, {"Right", '\x8D'}, {"Up", '\x8B'}, {"Escape", '\x1B'},
                           {"F3", '\x93'}});
  for (int i = 0; i < 12; ++i) keys.push_back({"Down", '\x8A'});
  keys.insert(keys.end(), {{"Escape", '\x1B'}, {"Escape", '\x1B'}, {"u", 'u'}, {"Enter", '\r'},
                           {"F10", '\x9A'}});

  // The same keys in this process, in the same folder.
  SnapshotConsole memory;
  {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ScreenReset();
    ShellReset();
    SetupReset();
    vantsw::config::TheConfig().Reset();
    InstallVantswActions();
    for (const Key& k : keys) memory.Type(std::string(1, k.code));
    const char* argv[] = {"vantsw", nullptr};
    EXPECT_THROW(RunShell(&memory, 1, argv), KeyScriptExhausted);
    ScreenExit();
    ScreenReset();
    ShellReset();
    SetupReset();
    vantsw::config::TheConfig().Reset();
    ASSERT_EQ(chdir(cwd), 0);
  }
  ASSERT_EQ(memory.shots.size(), keys.size() + 1) << "one key wait before each key and one after the last";

  TmuxSession tmux("cd " + TmuxSession::Quote(dir.string()) + " && env TERM=xterm-256color LC_ALL=C.UTF-8 " +
                   TmuxSession::Quote(VANTSW_BIN) + "; sleep 120");
  for (size_t k = 0; k <= keys.size(); ++k) {
    if (k > 0) tmux.Send(keys[k - 1].tmux);
    std::string diff;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    do {
      diff = Differences(memory.shots[k], TmuxPicture(tmux));
      if (diff.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    } while (std::chrono::steady_clock::now() < end);
    ASSERT_EQ(diff, "") << "after key " << k << (k ? std::string(" (") + keys[k - 1].tmux + ")" : "") << "\n"
                        << tmux.Capture();
  }
}

}  // namespace
