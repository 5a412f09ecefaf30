#define NCURSES_WIDECHAR 1
#include "vantsw/ui/ncurses_console.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vantsw/ui/cp437.h"
#include "vantsw/ui/diff_output.h"
#include "vantsw/ui/ncurses_keys.h"
#include "vantsw/ui/terminal_guard.h"

namespace {
constexpr int kRows = 25, kCols = 80;

// The terminal modes found when the full-screen display was suspended: a
// signal that ends the program then must undo what the plain-output user
// (the terminal emulator's raw keyboard) set.
struct termios g_suspendedModes;
std::atomic<bool> g_suspended{false};
// Default colours and the normal cursor, sent before endwin when a signal
// ends the program: with our own output ncurses does not know the colours
// or the cursor shape the terminal was left in.
char g_releaseBytes[64];
std::atomic<size_t> g_releaseLength{0};

void WriteAll(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t done = write(STDOUT_FILENO, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += done;
    n -= static_cast<size_t>(done);
  }
}

void RestoreTerminal() {
  if (!isendwin()) {
    WriteAll(g_releaseBytes, g_releaseLength);
    endwin();
  }
  else if (g_suspended) tcsetattr(STDIN_FILENO, TCSANOW, &g_suspendedModes);
}

class NcursesConsole : public Console {
 public:
  NcursesConsole() {
    std::memset(chars_, ' ', sizeof chars_);
    std::memset(attrs_, 0x17, sizeof attrs_);
    for (short& a : shown_) a = -1;
  }
  ~NcursesConsole() override { Close(); }

  int Open(std::string* why) override {
    if (screen_) return 1;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      *why = "standard input and output must be a terminal.";
      return 0;
    }
    // Only the character type: ncursesw needs it for UTF-8, while numbers
    // printed into files and parsed from fields must keep the C format
    // ("1.5", never "1,5") whatever the operator's language.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    set_escdelay(25);  // a lone Esc must not feel slow
    // Before newterm, so that ncurses leaves the signals to us and a signal
    // ends the program with its own status.
    ArmTerminalGuard(RestoreTerminal);
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
      DisarmTerminalGuard();
      const char* term = std::getenv("TERM");
      *why = std::string("unknown terminal type \"") + (term ? term : "") + "\" (check TERM).";
      return 0;
    }
    if (LINES < kRows || COLS < kCols) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the terminal is %d x %d; at least %d columns and %d rows are needed. "
                    "Enlarge the window and start again.",
                    COLS, LINES, kCols, kRows);
      *why = text;
      DisarmTerminalGuard();
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
      return 0;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    ApplyInterruptKey();
    if (has_colors()) {
      start_color();
      colors_ = COLORS;
      KeepResetsShort();
    }
    DefineExtraKeySequences();
    small_ = false;
    own_ = MakeOwnOutput();
    if (own_) {
      // ncurses enters the full-screen display and clears it at its first
      // update; after that only our own output writes the cells.
      clearok(curscr, TRUE);
      wnoutrefresh(stdscr);
      doupdate();
    }
    return 1;
  }

  void Close() override {
    if (!screen_) return;
    DisarmTerminalGuard();
    if (own_ && !suspended_) Send(own_->Release());
    own_.reset();
    g_releaseLength = 0;
    if (suspended_) {
      tcsetattr(STDIN_FILENO, TCSANOW, &g_suspendedModes);
      suspended_ = false;
      g_suspended = false;
    }
    curs_set(1);
    shownShape_ = -1;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    std::fflush(stdout);
  }

  // Write and Fill only record the cells; Flush, which the toolkit calls
  // once before it waits for a key, draws the rows that changed.
  void Write(int row0, int col0, const char* text, int n, int attr) override {
    for (int i = 0; i < n; ++i) {
      const int c = col0 + i;
      if (row0 < 0 || row0 >= kRows || c < 0 || c >= kCols) continue;
      chars_[row0 * kCols + c] = static_cast<unsigned char>(text[i]);
      attrs_[row0 * kCols + c] = static_cast<unsigned char>(attr);
      dirty_[row0] = true;
    }
  }

  void Fill(int row0, int col0, int n, char ch, int attr) override {
    for (int i = row0 * kCols + col0; n > 0 && i < kRows * kCols; ++i, --n) {
      if (i < 0) continue;
      chars_[i] = static_cast<unsigned char>(ch);
      attrs_[i] = static_cast<unsigned char>(attr);
      dirty_[i / kCols] = true;
    }
  }

  void MoveCursor(int row0, int col0) override {
    cursorRow_ = row0 < kRows ? row0 : kRows - 1;
    cursorCol_ = col0 < kCols ? col0 : kCols - 1;
  }

  // Applied at the next Flush: a screen that hides the cursor while it
  // draws and shows it again before the key wait sends nothing for it.
  void SetCursorVisible(bool visible, bool block) override {
    visible_ = visible;
    block_ = block;
  }

  void Beep() override {
    if (!screen_) return;
    if (own_) Send(bell_);
    else beep();
  }

  // One update of the terminal with everything drawn since the last one:
  // our differential output (or, on a terminal it cannot drive, ncurses
  // comparing stdscr with what the terminal shows) sends only the cells
  // that changed.
  void Flush() override {
    // Suspended, the terminal belongs to the plain-output user: nothing of
    // ours may be drawn over it until Resume repaints.
    if (!screen_ || small_ || suspended_) return;
    if (own_) {
      FlushOwn();
      return;
    }
    if (isendwin()) shownShape_ = -1;  // the terminal was given away meanwhile
    const int shape = visible_ ? (block_ ? 2 : 1) : 0;
    DrawChangedRows();
    // Hidden before the update, shown after it: the operator never sees the
    // cursor travel over the cells being drawn.
    if (shape == 0) SetShape(0);
    // A hidden cursor may stay wherever the update ends; moving it back to
    // the start of the last field written costs bytes and shows nothing.
    leaveok(stdscr, shape == 0 ? TRUE : FALSE);
    if (shape != 0) move(cursorRow_, cursorCol_);
    wnoutrefresh(stdscr);
    doupdate();
    if (shape != 0) SetShape(shape);
  }

  int KeyWaiting() override {
    if (pending_ != kInputNone) return 1;
    if (!screen_) return 0;
    nodelay(stdscr, TRUE);
    const int input = Read();
    nodelay(stdscr, FALSE);
    if (input == kInputNone) return 0;
    pending_ = input;
    return 1;
  }

  int ReadInput() override {
    if (pending_ != kInputNone) {
      const int input = pending_;
      pending_ = kInputNone;
      return input;
    }
    if (!screen_) return 27;
    for (;;) {
      const int input = Read();
      if (input != kInputNone) return input;
      if (InputGone()) EndForLostTerminal();
    }
  }

  void SetInterruptKey(bool ends_program) override {
    interruptEnds_ = ends_program;
    if (screen_ && !suspended_) ApplyInterruptKey();
  }

  void Suspend() override {
    if (!screen_ || suspended_) return;
    if (own_) Send(own_->Release());
    else refresh();
    endwin();
    std::fflush(stdout);
    tcgetattr(STDIN_FILENO, &g_suspendedModes);
    suspended_ = true;
    g_suspended = true;
  }

  void Resume() override {
    if (!screen_ || !suspended_) return;
    std::fflush(stdout);
    tcsetattr(STDIN_FILENO, TCSANOW, &g_suspendedModes);
    suspended_ = false;
    g_suspended = false;
    // The terminal was written around curses: nothing it shows is known.
    clearok(curscr, TRUE);
    if (own_) {
      // ncurses comes back to the full-screen display at its next update.
      doupdate();
      own_->Forget();
    }
    for (bool& d : dirty_) d = true;
    shownShape_ = -1;
    Flush();
  }

 private:
  // Raw mode would turn Ctrl-C into an ordinary key; the operator expects it
  // to end the program, and the terminal guard then gives the terminal back.
  // The terminal emulator switches that off to send the byte on.
  // Ctrl-Z and Ctrl-\ stay ordinary keys (the terminal emulator sends them).
  void ApplyInterruptKey() {
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    if (interruptEnds_) t.c_lflag |= ISIG;
    else t.c_lflag &= ~ISIG;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }

  // One input, or kInputNone when a poll found nothing or a resize was
  // handled.
  int Read() {
    // get_wch refreshes a window that was drawn on since its last refresh;
    // staged, stdscr waits for Flush, so a poll does not send a picture.
    // With our own output stdscr stays blank and untouched, and this keeps
    // ncurses from ever writing it over our cells.
    wnoutrefresh(stdscr);
    wint_t wch = 0;
    const int rc = get_wch(&wch);
    if (rc == ERR) return kInputNone;
    if (rc == KEY_CODE_YES && wch == KEY_RESIZE) {
      OnResize();
      return kInputNone;
    }
    // While the window is too small the operator sees only the notice, so
    // no key may act on a screen nobody can see.
    if (small_) return kInputOther;
    if (rc == KEY_CODE_YES) return InputFromCursesKey(static_cast<int>(wch));
    return InputFromCharacter(static_cast<unsigned int>(wch), utf8_);
  }

  // A blocking read came back empty: true when the terminal has hung up or
  // the input was closed (rather than a signal cutting the wait short).
  static bool InputGone() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return errno != EINTR;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // Nobody can answer any more, and reading on would spin for ever (this
  // happens when the hang-up signal is ignored, as under nohup).
  [[noreturn]] void EndForLostTerminal() {
    Close();
    std::exit(1);
  }

  void OnResize() {
    const bool small = LINES < kRows || COLS < kCols;
    if (small) {
      small_ = true;
      if (own_) {
        // ncurses writes the notice; it must start from a cleared screen in
        // default colours, as it does not know what we sent.
        Send(own_->Release());
        own_->Forget();
        clearok(curscr, TRUE);
        shownShape_ = -1;  // Release showed the cursor
      }
      SetShape(0);
      erase();
      mvaddstr(0, 0, "Terminal too small: vantsw needs 80 x 25.");
      if (LINES > 1) mvaddstr(1, 0, "Enlarge the window to go on.");
      refresh();
      return;
    }
    small_ = false;
    erase();
    if (own_) {
      Send(own_->Release());
      clearok(curscr, TRUE);
      wnoutrefresh(stdscr);
      doupdate();
      own_->Forget();
      own_->SetTerminalSize(LINES, COLS);
    }
    for (bool& d : dirty_) d = true;
    Flush();
  }

  // Our own differential output, when the terminal has what it needs:
  // UTF-8, 16 colours, and no scroll when the last cell is written.
  std::unique_ptr<DiffOutput> MakeOwnOutput() {
    if (!utf8_ || colors_ < 16) return nullptr;
    const std::string cup = Capability("cup"), setaf = Capability("setaf"), setab = Capability("setab");
    const std::string sgr0 = Capability("sgr0");
    if (cup.empty() || setaf.empty() || setab.empty() || sgr0.empty()) return nullptr;
    if (tigetflag("am") > 0 && tigetflag("xenl") <= 0) return nullptr;
    TerminalCodes codes;
    codes.move = [cup](int r, int c) { return Parameters(cup, r, c); };
    codes.foreground = [setaf](int colour) { return Parameters(setaf, colour); };
    codes.background = [setab](int colour) { return Parameters(setab, colour); };
    if (const std::string cuf = Capability("cuf"); !cuf.empty())
      codes.right = [cuf](int n) { return Parameters(cuf, n); };
    if (const std::string cub = Capability("cub"); !cub.empty())
      codes.left = [cub](int n) { return Parameters(cub, n); };
    if (const std::string hpa = Capability("hpa"); !hpa.empty())
      codes.column = [hpa](int c) { return Parameters(hpa, c); };
    if (const std::string csr = Capability("csr"); !csr.empty())
      codes.scrollRegion = [csr](int top, int bottom) { return Parameters(csr, top, bottom); };
    if (const std::string ech = Capability("ech"); !ech.empty())
      codes.eraseChars = [ech](int n) { return Parameters(ech, n); };
    codes.carriageReturn = Capability("cr");
    codes.down = Capability("cud1");
    codes.normal = sgr0;
    codes.clearToEnd = Capability("el");
    codes.scrollUp = Capability("ind");
    codes.scrollDown = Capability("ri");
    codes.hideCursor = Capability("civis");
    codes.showCursor = Capability("cnorm");
    codes.blockCursor = Capability("cvvis");
    if (codes.blockCursor.empty()) codes.blockCursor = codes.showCursor;
    codes.eraseTakesBackground = tigetflag("bce") > 0;
    codes.rows = LINES;
    codes.cols = COLS;
    bell_ = Capability("bel");
    const std::string release = sgr0 + codes.showCursor;
    if (release.size() <= sizeof g_releaseBytes) {
      std::memcpy(g_releaseBytes, release.data(), release.size());
      g_releaseLength = release.size();
    }
    return std::make_unique<DiffOutput>(std::move(codes), kRows, kCols);
  }

  // A terminfo string without its padding (delays no terminal emulator
  // needs), empty when the terminal lacks it.
  static std::string Capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return WithoutPadding(s);
  }
  template <typename... Args>
  static std::string Parameters(const std::string& cap, Args... args) {
    const char* s = tiparm(cap.c_str(), args...);
    return s ? WithoutPadding(s) : std::string();
  }
  static std::string WithoutPadding(const char* s) {
    std::string out;
    for (; *s; ++s) {
      if (s[0] == '$' && s[1] == '<') {
        const char* end = std::strchr(s, '>');
        if (end) {
          s = end;
          continue;
        }
      }
      out += *s;
    }
    return out;
  }

  void FlushOwn() {
    const int shape = visible_ ? (block_ ? 2 : 1) : 0;
    cells_.resize(kRows * kCols);
    for (int i = 0; i < kRows * kCols; ++i) {
      const unsigned char b = chars_[i];
      cells_[i].ch = b == 0 ? U' ' : Cp437ToUnicode(b);
      cells_[i].fg = static_cast<unsigned char>(CursesColor(attrs_[i] & 0x0F));
      cells_[i].bg = static_cast<unsigned char>(CursesColor(attrs_[i] >> 4));
    }
    Send(own_->Update(cells_, cursorRow_, cursorCol_, shape));
  }

  // ncurses's output is flushed at the end of each of its updates, so
  // ours, written straight to the terminal, comes after it in order.
  static void Send(const std::string& bytes) {
    std::fflush(stdout);
    WriteAll(bytes.data(), bytes.size());
  }

  // curs_set writes to the terminal at once, so only a change is sent.
  void SetShape(int shape) {
    if (shape == shownShape_) return;
    curs_set(shape);
    shownShape_ = shape;
  }

  // With the terminal's default colours as colour pair 0, every return to
  // normal attributes (ncurses makes one after each update, and wherever
  // attributes are switched off) is a plain reset instead of a reset
  // followed by white on black. Every cell of the 80 x 25 screen has a
  // pair of its own; ncurses clears the terminal in its default colours,
  // so the cells around the screen look as they did.
  void KeepResetsShort() { use_default_colors(); }

  short PairFor(int attr) {
    auto it = pairs_.find(attr);
    if (it != pairs_.end()) return it->second;
    if (nextPair_ >= COLOR_PAIRS) return 0;
    const short pair = static_cast<short>(nextPair_++);
    init_pair(pair, CursesColor(attr & 0x0F), CursesColor((attr >> 4) & 0x0F));
    pairs_[attr] = pair;
    return pair;
  }

  // PC colour nibble (bit 0 blue, 1 green, 2 red, 3 bright) to curses.
  short CursesColor(int nibble) const {
    short c = static_cast<short>(((nibble & 1) ? COLOR_BLUE : 0) | ((nibble & 2) ? COLOR_GREEN : 0) |
                                 ((nibble & 4) ? COLOR_RED : 0));
    if ((nibble & 8) && colors_ >= 16) c = static_cast<short>(c + 8);
    return c;
  }

  attr_t AttributesFor(int attr, short* pair) {
    attr_t a = A_NORMAL;
    *pair = 0;
    if (colors_ >= 8) {
      *pair = PairFor(attr);
      if ((attr & 0x08) && colors_ < 16) a |= A_BOLD;
    } else {
      // No colours: light backgrounds become inverse, bright becomes bold.
      if ((attr & 0x70) == 0x70) a |= A_REVERSE;
      if (attr & 0x08) a |= A_BOLD;
    }
    return a;
  }

  // Rows written since the last update go to stdscr whole; ncurses then
  // sends only the cells that differ from what the terminal shows. The
  // cursor cell is drawn as it is (some terminals colour a block cursor
  // with the cell's foreground), so a row is redrawn when the cursor
  // enters or leaves it.
  void DrawChangedRows() {
    const int cursor = visible_ ? cursorRow_ * kCols + cursorCol_ : -1;
    if (cursor != drawnCursor_) {
      if (drawnCursor_ >= 0) dirty_[drawnCursor_ / kCols] = true;
      if (cursor >= 0) dirty_[cursor / kCols] = true;
      drawnCursor_ = cursor;
    }
    for (int r = 0; r < kRows; ++r) {
      if (!dirty_[r]) continue;
      DrawRow(r, cursor);
      dirty_[r] = false;
    }
  }

  bool Blank(int i, int cursor) const { return (chars_[i] == ' ' || chars_[i] == 0) && i != cursor; }

  // A blank shows only its background, so its foreground is ours to choose.
  // ncurses switches both colours at every change of colour pair (about ten
  // bytes), so a blank takes colours that save a switch: between two inked
  // cells, those of the cell on its left or else of the inked cell after
  // it; after the last inked cell of a row, those of the cell on its left
  // or else the ones it already shows, so that moving a highlight does not
  // rewrite the row's empty end. Blanks before the first inked cell keep
  // their own (taking a neighbour's would rewrite them whenever a popup
  // over that neighbour opens or closes). The background never changes.
  void DrawRow(int row, int cursor) {
    const int first = row * kCols;
    int nextInk[kCols];
    int ink = -1;
    for (int c = kCols - 1; c >= 0; --c) {
      nextInk[c] = ink;
      if (!Blank(first + c, cursor)) ink = attrs_[first + c];
    }
    bool inkBefore = false;
    int before = -1;  // the colours given to the cell on the left
    for (int c = 0; c < kCols; ++c) {
      const int own = attrs_[first + c];
      auto fits = [own](int a) { return a >= 0 && (a & 0xF0) == (own & 0xF0); };
      int attr = own;
      if (!Blank(first + c, cursor)) {
        inkBefore = true;
      } else if (inkBefore && nextInk[c] >= 0) {
        attr = fits(before) ? before : fits(nextInk[c]) ? nextInk[c] : own;
      } else if (inkBefore) {
        attr = fits(before) ? before : fits(shown_[first + c]) ? shown_[first + c] : own;
      }
      shown_[first + c] = static_cast<short>(attr);
      before = attr;
      DrawCell(row, c, attr);
    }
  }

  void DrawCell(int row, int col, int attr) {
    if (!screen_) return;
    const unsigned char b = chars_[row * kCols + col];
    short pair = 0;
    const attr_t a = AttributesFor(attr, &pair);
    if (utf8_) {
      wchar_t text[2] = {static_cast<wchar_t>(b == 0 ? U' ' : Cp437ToUnicode(b)), 0};
      cchar_t cell;
      setcchar(&cell, text, a, pair, nullptr);
      mvadd_wch(row, col, &cell);
    } else {
      mvaddch(row, col, NarrowGlyph(b) | a | COLOR_PAIR(pair));
    }
  }

  // Outside a UTF-8 locale: frames as the terminal's line drawing, other
  // PC characters as a neutral mark.
  static chtype NarrowGlyph(unsigned char b) {
    switch (b) {
      case 0xC9: case 0xDA: case 0xD5: case 0xD6: return ACS_ULCORNER;
      case 0xBB: case 0xBF: case 0xB8: case 0xB7: return ACS_URCORNER;
      case 0xC8: case 0xC0: case 0xD4: case 0xD3: return ACS_LLCORNER;
      case 0xBC: case 0xD9: case 0xBE: case 0xBD: return ACS_LRCORNER;
      case 0xCD: case 0xC4: return ACS_HLINE;
      case 0xBA: case 0xB3: return ACS_VLINE;
      case 0xC3: case 0xCC: return ACS_LTEE;
      case 0xB4: case 0xB9: return ACS_RTEE;
      case 0xC2: case 0xCB: return ACS_TTEE;
      case 0xC1: case 0xCA: return ACS_BTEE;
      case 0xC5: case 0xCE: return ACS_PLUS;
      case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
      case 0xDB: return ACS_BLOCK;
      case 0xF8: return ACS_DEGREE;
      default: break;
    }
    if (b >= 0x20 && b < 0x7F) return b;
    return b < 0x20 ? ' ' : '?';
  }

  SCREEN* screen_ = nullptr;
  std::unique_ptr<DiffOutput> own_;  // null: ncurses draws the cells
  std::vector<OutputCell> cells_;
  std::string bell_;
  bool utf8_ = false;
  bool small_ = false;
  int colors_ = 0;
  std::map<int, short> pairs_;
  int nextPair_ = 1;
  int pending_ = kInputNone;
  bool interruptEnds_ = true;
  bool suspended_ = false;
  int cursorRow_ = 0, cursorCol_ = 0;
  bool visible_ = false, block_ = false;
  int shownShape_ = -1;  // what curs_set last set; -1 not known
  int drawnCursor_ = -1;  // the cursor cell of the last update, -1 hidden
  bool dirty_[kRows] = {};
  short shown_[kRows * kCols];  // the colours each cell was last drawn in
  unsigned char chars_[kRows * kCols];
  unsigned char attrs_[kRows * kCols];
};
}  // namespace

std::unique_ptr<Console> MakeNcursesConsole() { return std::make_unique<NcursesConsole>(); }
