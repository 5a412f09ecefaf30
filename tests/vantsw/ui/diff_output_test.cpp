// The differential writer against a small terminal of ours: the bytes it
// emits, fed to the model, must give exactly the wanted picture, and the
// common changes must cost only the bytes they need.
#include "vantsw/ui/diff_output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The screen size every DiffOutput here is built with and every wanted picture has; the random
// test may give the model a larger terminal.
constexpr int kRows = 25, kCols = 80;

// Callers pass 0-based rows and columns and the bytes carry 1-based ones, so move(3, 10) gives
// ESC[4;11H, as the one-cell case expects.
TerminalCodes AnsiCodes() {
  auto csi = [](const std::string& body) { return "\x1b[" + body; };
  TerminalCodes codes;
  codes.move = [csi](int r, int c) { return csi(std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H"); };
  codes.right = [csi](int n) { return csi(std::to_string(n) + "C"); };
  codes.left = [csi](int n) { return csi(std::to_string(n) + "D"); };
  codes.column = [csi](int c) { return csi(std::to_string(c + 1) + "G"); };
  // Colours 0..7 use SGR 30..37 and 8..15 use 90..97, so colour 14 gives ESC[96m. The background
  // does the same with 40..47 and 100..107.
  codes.foreground = [csi](int c) {
    return csi(c < 8 ? "3" + std::to_string(c) + "m" : "9" + std::to_string(c - 8) + "m");
  };
  codes.background = [csi](int c) {
    return csi(c < 8 ? "4" + std::to_string(c) + "m" : "10" + std::to_string(c - 8) + "m");
  };
  // With rows 5..15 this gives ESC[6;16r, the region the list cases expect.
  codes.scrollRegion = [csi](int t, int b) { return csi(std::to_string(t + 1) + ";" + std::to_string(b + 1) + "r"); };
  codes.eraseChars = [csi](int n) { return csi(std::to_string(n) + "X"); };
  codes.carriageReturn = "\r";
  codes.down = "\n";
  codes.normal = "\x1b[m";
  codes.clearToEnd = "\x1b[K";
  // A line feed scrolls only at the bottom of the scroll region, and ESC M only at its top;
  // elsewhere both just move the cursor.
  codes.scrollUp = "\n";
  codes.scrollDown = "\x1bM";
  codes.hideCursor = "\x1b[?25l";
  // In the model ?12l clears the block flag and ?25h shows the cursor; blockCursor sets both modes
  // at once.
  codes.showCursor = "\x1b[?12l\x1b[?25h";
  codes.blockCursor = "\x1b[?12;25h";
  // The model's K, X and scrolls fill with the current colours to match.
  codes.eraseTakesBackground = true;
  return codes;
}

// A terminal that understands the codes above, with a pending wrap after
// the last column and erases in the current background.
class ScreenModel {
 public:
  // Untouched cells hold '?' with colour -1, the terminal default, so a cell the writer never
  // painted shows up as a mismatch.
  struct Cell {
    char32_t ch = U'?';
    int fg = -1, bg = -1;
  };
  // The scroll region starts as the whole screen.
  explicit ScreenModel(int rows = kRows, int cols = kCols)
      : cells(static_cast<size_t>(rows * cols)), rows_(rows), cols_(cols), bottom_(rows - 1) {}
  Cell& At(int r, int c) { return cells[r * cols_ + c]; }
  const Cell& At(int r, int c) const { return cells[r * cols_ + c]; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // Public so that Mismatch can read the cells, the cursor position, its visibility and its block
  // shape.
  std::vector<Cell> cells;
  int row = 0, col = 0;
  bool visible = true, block = false;

  // Takes the bytes one unit at a time: ESC M, a CSI sequence up to its final letter, CR, LF, or
  // one UTF-8 character printed at the cursor.
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      // Reverse index: at the region's top the region scrolls down; otherwise the cursor goes up a
      // row, stopping at row 0.
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
        wrap_ = false;
        if (row == top_) ScrollDown();
        else if (row > 0) --row;
        i += 2;
      } else if (b == 0x1B) {
        // Skips ESC and '[' and finds the first final letter the model knows; the text between is
        // the parameter body. ASSERT_NE returns from Feed on failure, dropping the remaining
        // bytes.
        const size_t end = bytes.find_first_of("HCDGmKXrhl", i + 2);
        ASSERT_NE(end, std::string::npos) << "unfinished sequence";
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (b == '\r') {
        col = 0, wrap_ = false, ++i;
      } else if (b == '\n') {
        // The column is kept, which is why the writer pairs a line feed with CR.
        wrap_ = false;
        if (row == bottom_) ScrollUp();
        else if (row < rows_ - 1) ++row;
        ++i;
      } else {
        char32_t u = b;
        // The lead byte gives the number of continuation bytes, and the mask keeps its payload
        // bits: ═ arrives as E2 95 90, giving 0x02, then 0x95, then 0x2550.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra) u = b & (0x3F >> extra);
        for (++i; extra > 0; --extra, ++i) u = (u << 6) | (bytes[i] & 0x3F);
        Print(u);
      }
    }
  }

 private:
  void Control(const std::string& body, char final) {
    // A trailing ';' is added to ordinary bodies so the loop flushes their last parameter, and an
    // empty parameter counts as 0: '4;11' gives {4, 11}, and the empty body of ESC[m gives {0}, a
    // reset.
    const bool priv = !body.empty() && body[0] == '?';
    std::vector<int> ps;
    std::string part;
    for (char ch : priv ? body.substr(1) : body + ";") {
      if (ch == ';') {
        ps.push_back(part.empty() ? 0 : std::stoi(part));
        part.clear();
      } else {
        part += ch;
      }
    }
    if (priv) {
      // Private bodies get no trailing ';', so their last parameter is pushed here: '?12;25' gives
      // {12, 25}.
      if (!part.empty()) ps.push_back(std::stoi(part));
      for (int p : ps) {
        if (p == 25) visible = final == 'h';
        if (p == 12) block = final == 'h';
      }
      return;
    }
    const int p0 = ps.empty() ? 0 : ps[0];
    // Every ordinary sequence cancels a pending wrap.
    wrap_ = false;
    switch (final) {
      case 'H': row = p0 - 1, col = ps[1] - 1; break;
      // Relative moves stop at the line's edges and never change the row.
      case 'C': col = std::min(cols_ - 1, col + p0); break;
      case 'D': col = std::max(0, col - p0); break;
      case 'G': col = p0 - 1; break;
      case 'K':
        for (int c = col; c < cols_; ++c) At(row, c) = Cell{U' ', fg_, bg_};
        break;
      case 'X':
        // Erases p0 cells from the cursor, cut at the line's end. The cursor stays put, so the
        // writer must move on itself, as ESC[18X ESC[18C shows.
        for (int c = col; c < std::min(cols_, col + p0); ++c) At(row, c) = Cell{U' ', fg_, bg_};
        break;
      // Setting the region also homes the cursor, so the writer must move after it.
      case 'r': top_ = p0 - 1, bottom_ = ps[1] - 1, row = col = 0; break;
      case 'm':
        // Only reset and the 16 foreground and background codes are accepted; anything else fails
        // the test. 90 becomes colour 8 through v - 82.
        for (int v : ps) {
          if (v == 0) fg_ = bg_ = -1;
          else if (v >= 30 && v <= 37) fg_ = v - 30;
          else if (v >= 90 && v <= 97) fg_ = v - 82;
          else if (v >= 40 && v <= 47) bg_ = v - 40;
          else if (v >= 100 && v <= 107) bg_ = v - 92;
          else ADD_FAILURE() << "SGR " << v;
        }
        break;
      default: ADD_FAILURE() << "sequence " << body << final;
    }
  }
  // A character on the last column sets a pending wrap instead of moving. The next printed
  // character then goes to column 0 of the next row, scrolling at the region's bottom, while any
  // control sequence cancels the wrap.
  void Print(char32_t u) {
    if (wrap_) {
      wrap_ = false, col = 0;
      if (row == bottom_) ScrollUp();
      else ++row;
    }
    At(row, col) = Cell{u, fg_, bg_};
    if (col == cols_ - 1) wrap_ = true;
    else ++col;
  }
  // Each row of the region takes the one below it, and the bottom row is blanked in the current
  // colours; rows outside the region stay.
  void ScrollUp() {
    for (int r = top_; r < bottom_; ++r)
      for (int c = 0; c < cols_; ++c) At(r, c) = At(r + 1, c);
    for (int c = 0; c < cols_; ++c) At(bottom_, c) = Cell{U' ', fg_, bg_};
  }
  // Mirror of ScrollUp: rows move down and the region's top row is blanked.
  void ScrollDown() {
    for (int r = bottom_; r > top_; --r)
      for (int c = 0; c < cols_; ++c) At(r, c) = At(r - 1, c);
    for (int c = 0; c < cols_; ++c) At(top_, c) = Cell{U' ', fg_, bg_};
  }
  int rows_, cols_;
  // fg_ and bg_ are the current SGR colours, -1 for the default; top_ and bottom_ bound the scroll
  // region.
  int fg_ = -1, bg_ = -1, top_ = 0, bottom_;
  bool wrap_ = false;
};

using Screen = std::vector<OutputCell>;

// Writes text on one row from col, clipped at the screen's right edge without wrapping; colours
// are narrowed to bytes.
void Text(Screen& s, int row, int col, const std::u32string& text, int fg, int bg) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < kCols; ++i)
    s[row * kCols + col + static_cast<int>(i)] =
        OutputCell{text[i], static_cast<unsigned char>(fg), static_cast<unsigned char>(bg)};
}

// Rows top..bottom move by one, up or down; the row that comes in keeps
// what it had.
void MoveRows(Screen& s, int top, int bottom, bool up) {
  // row(r) is the start of row r, so row(r + 1) to row(r + 2) is the whole of row r + 1. Upward
  // moves copy from the top down and downward moves from the bottom up, so each source row is read
  // before it is overwritten.
  const auto row = [&s](int r) { return s.begin() + r * kCols; };
  if (up) {
    for (int r = top; r < bottom; ++r) std::copy(row(r + 1), row(r + 2), row(r));
  } else {
    for (int r = bottom; r > top; --r) std::copy(row(r - 1), row(r), row(r));
  }
}

// White on blue with a bright white line of text on every row; rows 5..15
// a list of entries starting at `first`.
Screen Picture(int first = 0) {
  Screen s(kRows * kCols, OutputCell{U' ', 7, 4});
  for (int r = 0; r < kRows; ++r) {
    // Row 3 reads 'line D', the text several changes rewrite.
    std::u32string text = U"line " + std::u32string(1, U'A' + r);
    if (r >= 5 && r <= 15) {
      // Two digits of first + r - 5: with first 1, row 15 shows 'entry 11', the only new row after
      // the list scrolls up.
      const int n = first + r - 5;
      text = U"entry " + std::u32string(1, U'0' + n / 10) + std::u32string(1, U'0' + n % 10) + U" ═══";
    }
    // Text starts at column 2, which the codes show as column 3.
    Text(s, r, 2, text, 15, 4);
  }
  return s;
}

// The first difference between the model and the wanted picture. Where the
// terminal is larger than the screen, the cells beyond it keep the default
// background.
std::string Mismatch(const ScreenModel& m, const Screen& want, int cursorRow, int cursorCol, int shape) {
  // Beyond the screen only the background is checked; the '?' of untouched cells is allowed there.
  for (int r = 0; r < m.Rows(); ++r)
    for (int c = 0; c < m.Cols(); ++c)
      if ((r >= kRows || c >= kCols) && m.At(r, c).bg != -1)
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " beyond the screen coloured";
  for (int i = 0; i < kRows * kCols; ++i) {
    const OutputCell& w = want[i];
    const ScreenModel::Cell& g = m.At(i / kCols, i % kCols);
    // Characters and backgrounds must always match. A foreground must match only where it shows:
    // on a non-blank cell, or on the cell under a shown cursor. So the 'blank under a blank' case,
    // which changes only a blank's foreground, expects no bytes.
    const bool underCursor = shape != 0 && i == cursorRow * kCols + cursorCol;
    if (g.ch != w.ch || g.bg != w.bg || ((w.ch != U' ' || underCursor) && g.fg != w.fg))
      return "cell " + std::to_string(i / kCols) + "," + std::to_string(i % kCols);
  }
  // Shape 0 is hidden, 2 a block, and any other a shown non-block cursor; position and shape count
  // only when it is shown.
  if (m.visible != (shape != 0)) return "cursor visibility";
  if (shape != 0 && (m.row != cursorRow || m.col != cursorCol)) return "cursor position";
  if (shape != 0 && m.block != (shape == 2)) return "cursor shape";
  return {};
}

// One edit of the wanted picture, and the exact bytes the writer must send for it.
struct Change {
  const char* name;
  void (*apply)(Screen&);
  std::string bytes;  // exactly what must be sent
};

// Each change starts from a fresh writer and model painted with the full picture, so the second
// Update's bytes cover only that change.
TEST(DiffOutputTest, SendsOnlyWhatChangedAtItsRealCost) {
  // Rewriting the unchanged 'i' between L and N costs one byte, less than a move. After L at
  // column 2 the cursor is at 3, so 27 columns are skipped to reach Z at 30. Columns 2 to 19 are
  // 18 blanks, erased without moving and then skipped.
  const Change changes[] = {
      {"nothing", [](Screen&) {}, ""},
      {"one cell", [](Screen& s) { Text(s, 3, 10, U"X", 15, 4); }, "\x1b[4;11HX"},
      {"foreground only", [](Screen& s) { Text(s, 3, 2, U"line D", 14, 4); }, "\x1b[4;3H\x1b[96mline D"},
      {"background only", [](Screen& s) { Text(s, 3, 2, U"line D", 15, 2); }, "\x1b[4;3H\x1b[42mline D"},
      {"one unchanged cell written again", [](Screen& s) { Text(s, 3, 2, U"L", 15, 4), Text(s, 3, 4, U"N", 15, 4); },
       "\x1b[4;3HLiN"},
      {"unchanged run moved over", [](Screen& s) { Text(s, 3, 2, U"L", 15, 4), Text(s, 3, 30, U"Z", 15, 4); },
       "\x1b[4;3HL\x1b[27CZ"},
      {"blank run erased in place", [](Screen& s) { Text(s, 3, 2, U"      ", 7, 4), Text(s, 3, 20, U"!", 15, 4); },
       "\x1b[4;3H\x1b[18X\x1b[18C!"},
      {"next row reached by return and line down",
       [](Screen& s) {
         // x on the last column leaves a pending wrap, so the writer moves explicitly. Then the
         // unchanged blank between y and L is written again, and z on the next row is reached by
         // CR and LF.
         Text(s, 3, 79, U"x", 15, 4), Text(s, 4, 0, U"y", 15, 4);
         Text(s, 4, 2, U"L", 15, 4), Text(s, 5, 0, U"z", 15, 4);
       },
       "\x1b[4;80Hx\x1b[5;1Hy L\r\nz"},
      {"blank end erased", [](Screen& s) { Text(s, 20, 2, U"      ", 7, 4); }, "\x1b[21;3H\x1b[K"},
      {"blank under a blank moves nothing", [](Screen& s) { Text(s, 3, 40, U" ", 2, 4); }, ""},
      {"list scrolled up by one", [](Screen& s) { s = Picture(1); },
       "\x1b[6;16r\x1b[16;1H\n\x1b[1;25r\x1b[16;3Hentry 11 ═══"},
      {"list scrolled down by one",
       [](Screen& s) {
         // Rows 5..15 move down, and row 5 is blanked and gets the new entry; ESC M at the
         // region's top gives the same picture.
         s = Picture(0);
         MoveRows(s, 5, 15, false);
         Text(s, 5, 0, std::u32string(kCols, U' '), 7, 4);
         Text(s, 5, 2, U"entry -1", 15, 4);
       },
       "\x1b[6;16r\x1b[6;1H\x1bM\x1b[1;25r\x1b[6;3Hentry -1"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    DiffOutput out(AnsiCodes(), kRows, kCols);
    ScreenModel model;
    const Screen before = Picture();
    // The first Update paints the whole picture, which must match before the change is tried.
    model.Feed(out.Update(before, 0, 0, 0));
    ASSERT_EQ(Mismatch(model, before, 0, 0, 0), "");
    Screen after = before;
    change.apply(after);
    const std::string bytes = out.Update(after, 0, 0, 0);
    model.Feed(bytes);
    EXPECT_EQ(Mismatch(model, after, 0, 0, 0), "");
    // Both the picture and the exact bytes are checked, so an output that is correct but longer
    // fails.
    EXPECT_EQ(bytes, change.bytes);
  }
}

TEST(DiffOutputTest, CursorShownOnlyAfterTheCellsAndItsBlankCellKeepsItsForeground) {
  DiffOutput out(AnsiCodes(), kRows, kCols);
  ScreenModel model;
  Screen s = Picture();
  model.Feed(out.Update(s, 0, 0, 0));
  // One changed cell, then a block cursor on a blank at row 9, column 40.
  Text(s, 9, 30, U"x", 15, 4);
  // The cursor on a blank whose foreground was never sent: written again.
  const std::string bytes = out.Update(s, 9, 40, 2);
  model.Feed(bytes);
  EXPECT_EQ(Mismatch(model, s, 9, 40, 2), "");
  // The block-cursor code is 9 bytes long, so finding it 9 bytes from the end means it came after
  // every cell.
  EXPECT_EQ(bytes.find("\x1b[?12;25h"), bytes.size() - 9) << "shown last";
  EXPECT_EQ(out.Update(s, 9, 40, 2), "");
  // Moving it: a move and nothing else; hiding it: the hide and nothing else.
  EXPECT_EQ(out.Update(s, 9, 41, 2).find("\x1b[?"), std::string::npos);
  EXPECT_EQ(out.Update(s, 9, 41, 0), "\x1b[?25l");
}

TEST(DiffOutputTest, ReleaseResetsColoursAndForgetRepaintsEverything) {
  DiffOutput out(AnsiCodes(), kRows, kCols);
  ScreenModel model;
  const Screen s = Picture();
  model.Feed(out.Update(s, 2, 3, 1));
  // Release resets the colours once; a second call has nothing left to reset.
  EXPECT_EQ(out.Release(), "\x1b[m");
  EXPECT_EQ(out.Release(), "");
  // Someone else cleared the terminal.
  model = ScreenModel();
  // After Forget the next Update must rebuild the whole picture on the fresh model, whose cells
  // all hold '?'.
  out.Forget();
  model.Feed(out.Update(s, 2, 3, 1));
  EXPECT_EQ(Mismatch(model, s, 2, 3, 1), "");
}

// Random pictures, cursors and list moves: whatever the writer chooses, the
// terminal must end up showing the wanted picture.
class DiffOutputRandomTest : public testing::TestWithParam<std::pair<int, int>> {};

// A fixed seed makes every run draw the same 400 rounds.
TEST_P(DiffOutputRandomTest, ChangesAlwaysGiveTheWantedPicture) {
  std::mt19937 rng(1234);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  TerminalCodes codes = AnsiCodes();
  // The writer is told the terminal's real size; at 30 by 100, the cells outside the 25 by 80
  // screen must keep the default background.
  codes.rows = GetParam().first;
  codes.cols = GetParam().second;
  DiffOutput out(codes, kRows, kCols);
  ScreenModel model(codes.rows, codes.cols);
  Screen s = Picture();
  // Two spaces among the glyphs make blanks common; the box characters need multi-byte UTF-8.
  const std::u32string glyphs = U" abc═║▒ ";
  for (int round = 0; round < 400; ++round) {
    const int kind = pick(4);
    if (kind == 0) {  // a rectangle of one character and colours
      const int r = pick(kRows), c = pick(kCols), h = 1 + pick(6), w = 1 + pick(40);
      const OutputCell cell{glyphs[pick(static_cast<int>(glyphs.size()))], static_cast<unsigned char>(pick(16)),
                            static_cast<unsigned char>(pick(16))};
      for (int y = r; y < std::min(kRows, r + h); ++y)
        for (int x = c; x < std::min(kCols, c + w); ++x) s[y * kCols + x] = cell;
    } else if (kind == 1) {  // a block of rows moved by one
      // top runs 0..21 and bottom from top + 2 to 24: with top 21, pick(2) gives bottom 23 or 24.
      const int top = pick(kRows - 3), bottom = top + 2 + pick(kRows - top - 2);
      MoveRows(s, top, bottom, pick(2) != 0);
    } else if (kind == 2) {  // scattered cells
      for (int n = pick(20); n > 0; --n)
        s[pick(kRows * kCols)] = OutputCell{glyphs[pick(static_cast<int>(glyphs.size()))],
                                            static_cast<unsigned char>(pick(16)), static_cast<unsigned char>(pick(16))};
    } else if (pick(8) == 0) {  // someone else wrote over everything
      // Release first resets the colours, then foreign bytes write at the top-left, and Forget
      // makes the writer repaint everything.
      model.Feed(out.Release());
      model.Feed("\x1b[1;1H\x1b[Kjunk");
      out.Forget();
    }
    // A new cursor position and shape each round, hidden included.
    const int row = pick(kRows), col = pick(kCols), shape = pick(3);
    model.Feed(out.Update(s, row, col, shape));
    // ASSERT stops at the first round that goes wrong, and the round number tells which one.
    ASSERT_EQ(Mismatch(model, s, row, col, shape), "") << "round " << round;
  }
}

// The terminal exactly the screen's size, and larger.
INSTANTIATE_TEST_SUITE_P(Terminals, DiffOutputRandomTest,
                         testing::Values(std::pair<int, int>{kRows, kCols}, std::pair<int, int>{30, 100}));

}  // namespace
