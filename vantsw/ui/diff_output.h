#pragma once
// Differential terminal output: given the cells the screen should show, the
// bytes that bring the terminal there from what was last sent. It keeps its
// own copy of the terminal's cells, cursor and colours, so it sends only
// the cells that changed, switches only the colour (foreground or
// background) that differs, moves over unchanged cells when a move is
// shorter than writing them again, clears a row's blank end with one erase,
// and scrolls a block of rows that moved by one line. No terminal is
// touched here: the codes come from the caller (terminfo on a real
// terminal, fixed ANSI strings in tests).

#include <functional>
#include <string>
#include <vector>

// The terminal's control strings. Empty functions and strings are
// capabilities the terminal lacks; only move, foreground, background and
// normal are required.
struct TerminalCodes {
  std::function<std::string(int row, int col)> move;
  std::function<std::string(int n)> right, left;
  std::function<std::string(int col)> column;
  std::function<std::string(int colour)> foreground, background;  // 0..15
  std::function<std::string(int top, int bottom)> scrollRegion;
  std::function<std::string(int n)> eraseChars;  // n cells from the cursor, which stays
  std::string carriageReturn;
  std::string down;        // one row down, same column (never used to scroll)
  std::string normal;      // all attributes off, default colours
  std::string clearToEnd;  // erase to the end of the line
  std::string scrollUp;    // at the region's bottom line: its rows move up one
  std::string scrollDown;  // at the region's top line: its rows move down one
  std::string hideCursor, showCursor, blockCursor;
  bool eraseTakesBackground = false;  // erased cells get the current background
  int rows = 25, cols = 80;           // the whole terminal
};

// What one cell should show: a character and terminal colours 0..15.
struct OutputCell {
  char32_t ch = U' ';
  unsigned char fg = 7, bg = 0;
};

class DiffOutput {
 public:
  // The screen is the top left rows x cols of the terminal.
  DiffOutput(TerminalCodes codes, int rows, int cols);

  // cells: rows * cols of them. shape: 0 cursor hidden, 1 normal, 2 block.
  // The cursor cell is matched with its foreground even when blank, since
  // some terminals colour a block cursor with the cell's foreground.
  std::string Update(const std::vector<OutputCell>& cells, int cursorRow, int cursorCol, int shape);

  // Before someone else writes to the terminal: default colours and the
  // normal cursor. What the screen shows is still known.
  std::string Release();
  // The terminal was written or cleared by someone else: nothing it shows
  // is known any more, so the next Update repaints every cell.
  void Forget();
  // The terminal's new size (it may be larger than the screen).
  void SetTerminalSize(int rows, int cols) {
    codes_.rows = rows;
    codes_.cols = cols;
  }

 private:
  static constexpr int kUnknown = -2, kDefault = -1;
  struct Shown {
    char32_t ch = U' ';
    int fg = kUnknown, bg = kUnknown;
    bool known = false;
  };
  // The terminal's cursor and colours; row/col kUnknown when not known.
  struct Pen {
    int row = kUnknown, col = kUnknown, fg = kUnknown, bg = kUnknown;
  };

  bool Same(int row, int col, const OutputCell& want, bool strict) const;
  bool RowMatches(const std::vector<OutputCell>& cells, int wantRow, int shownRow) const;
  void Scroll(const std::vector<OutputCell>& cells, std::string& out);
  void ScrollRegion(int top, int bottom, bool up, std::string& out);
  void UpdateRow(const std::vector<OutputCell>& cells, int row, std::string& out);
  void WriteChanged(const std::vector<OutputCell>& cells, int row, int from, int to, std::string& out);
  void Put(const OutputCell& want, bool strict, std::string& out);
  int EraseRun(const OutputCell* want, int row, int col, int to, std::string& out);
  std::string MoveTo(int row, int col) const;
  std::string Shape(int shape);

  TerminalCodes codes_;
  int rows_, cols_;
  int cursor_ = -1;  // the cell under a shown cursor in the Update running
  Pen pen_;
  int shape_ = -1;
  std::vector<Shown> shown_;
};
