#include "vantsw/ui/diff_output.h"

#include <utility>

namespace {
void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Fewer rows than this gained by a scroll are cheaper to write again.
constexpr int kMinScrollGain = 2;
}  // namespace

DiffOutput::DiffOutput(TerminalCodes codes, int rows, int cols)
    : codes_(std::move(codes)), rows_(rows), cols_(cols), shown_(static_cast<size_t>(rows * cols)) {}

void DiffOutput::Forget() {
  for (Shown& s : shown_) s = Shown{};
  pen_ = Pen{};
  shape_ = -1;
}

std::string DiffOutput::Release() {
  std::string out;
  if (pen_.fg != kDefault || pen_.bg != kDefault) out += codes_.normal;
  pen_.fg = pen_.bg = kDefault;
  out += Shape(1);
  // Whoever writes next may move the cursor.
  pen_.row = pen_.col = kUnknown;
  return out;
}

std::string DiffOutput::Update(const std::vector<OutputCell>& cells, int cursorRow, int cursorCol, int shape) {
  std::string out;
  cursor_ = shape != 0 ? cursorRow * cols_ + cursorCol : -1;
  // Hidden before the cells are drawn, shown after: the operator never
  // sees the cursor travel over them.
  if (shape == 0) out += Shape(0);
  Scroll(cells, out);
  for (int r = 0; r < rows_; ++r) UpdateRow(cells, r, out);
  if (shape != 0) {
    out += MoveTo(cursorRow, cursorCol);
    pen_.row = cursorRow;
    pen_.col = cursorCol;
    out += Shape(shape);
  }
  return out;
}

std::string DiffOutput::Shape(int shape) {
  if (shape == shape_) return {};
  shape_ = shape;
  return shape == 0 ? codes_.hideCursor : shape == 2 ? codes_.blockCursor : codes_.showCursor;
}

// A blank shows only its background, so its foreground does not count,
// except under the cursor (strict).
bool DiffOutput::Same(int row, int col, const OutputCell& want, bool strict) const {
  const Shown& s = shown_[static_cast<size_t>(row * cols_ + col)];
  if (!s.known || s.ch != want.ch || s.bg != want.bg) return false;
  return (want.ch == U' ' && !strict) || s.fg == want.fg;
}

bool DiffOutput::RowMatches(const std::vector<OutputCell>& cells, int wantRow, int shownRow) const {
  for (int c = 0; c < cols_; ++c) {
    const int i = wantRow * cols_ + c;
    if (!Same(shownRow, c, cells[static_cast<size_t>(i)], i == cursor_)) return false;
  }
  return true;
}

// A list that moved by one line: the terminal moves the rows itself
// inside a scroll region, and only the line that comes in is written.
void DiffOutput::Scroll(const std::vector<OutputCell>& cells, std::string& out) {
  if (!codes_.scrollRegion) return;
  int bestTop = 0, bestBottom = 0, bestGain = 0;
  bool bestUp = true;
  for (int dir = 0; dir < 2; ++dir) {
    const bool up = dir == 0;
    if ((up ? codes_.scrollUp : codes_.scrollDown).empty()) continue;
    const int step = up ? 1 : -1;
    // Runs of rows whose wanted content is the shown row one step away.
    int runStart = -1, gain = 0;
    for (int r = 0; r <= rows_; ++r) {
      const int from = r + step;
      const bool moved = r < rows_ && from >= 0 && from < rows_ && RowMatches(cells, r, from);
      if (moved) {
        if (runStart < 0) runStart = r, gain = 0;
        if (!RowMatches(cells, r, r)) ++gain;
        continue;
      }
      if (runStart >= 0 && gain > bestGain) {
        bestGain = gain;
        bestUp = up;
        // Up: the run and the row below it, whose line comes in new.
        // Down: the row above the run and the run.
        bestTop = up ? runStart : runStart - 1;
        bestBottom = up ? r : r - 1;
      }
      runStart = -1;
    }
  }
  if (bestGain >= kMinScrollGain) ScrollRegion(bestTop, bestBottom, bestUp, out);
}

void DiffOutput::ScrollRegion(int top, int bottom, bool up, std::string& out) {
  // The line that comes in is erased in the current background where the
  // terminal does that; beyond our columns it must stay the default.
  if (codes_.cols != cols_ && (pen_.bg != kDefault || pen_.fg != kDefault)) {
    out += codes_.normal;
    pen_.fg = pen_.bg = kDefault;
  }
  out += codes_.scrollRegion(top, bottom);
  out += codes_.move(up ? bottom : top, 0);
  out += up ? codes_.scrollUp : codes_.scrollDown;
  out += codes_.scrollRegion(0, codes_.rows - 1);
  // Setting the region homes the cursor on some terminals, not on others.
  pen_.row = pen_.col = kUnknown;
  const auto row = [this](int r) { return shown_.begin() + r * cols_; };
  if (up) {
    for (int r = top; r < bottom; ++r) std::copy(row(r + 1), row(r + 2), row(r));
  } else {
    for (int r = bottom; r > top; --r) std::copy(row(r - 1), row(r), row(r));
  }
  const int fresh = up ? bottom : top;
  const int bg = codes_.eraseTakesBackground ? pen_.bg : kDefault;
  for (int c = 0; c < cols_; ++c) row(fresh)[c] = Shown{U' ', kUnknown, bg, bg != kUnknown};
}

void DiffOutput::UpdateRow(const std::vector<OutputCell>& cells, int row, std::string& out) {
  const OutputCell* want = &cells[static_cast<size_t>(row * cols_)];
  int first = -1, last = -1;
  for (int c = 0; c < cols_; ++c) {
    if (Same(row, c, want[c], row * cols_ + c == cursor_)) continue;
    if (first < 0) first = c;
    last = c;
  }
  if (first < 0) return;

  // The row's blank end, all in one background.
  int tail = cols_;
  // Blanks before the first change are already right, so the erase
  // starts there at the earliest.
  while (tail > first && want[tail - 1].ch == U' ' && want[tail - 1].bg == want[cols_ - 1].bg &&
         row * cols_ + tail - 1 != cursor_)
    --tail;
  const bool canErase = !codes_.clearToEnd.empty() && codes_.eraseTakesBackground && codes_.cols == cols_;
  if (!canErase || tail > last) {
    WriteChanged(cells, row, first, last, out);
    return;
  }

  // Write the changes one by one, or up to the blank end and erase the
  // rest: whichever is shorter.
  const Pen startPen = pen_;
  const std::vector<Shown> startRow(shown_.begin() + row * cols_, shown_.begin() + (row + 1) * cols_);
  std::string written;
  WriteChanged(cells, row, first, last, written);
  const Pen writtenPen = pen_;
  const std::vector<Shown> writtenRow(shown_.begin() + row * cols_, shown_.begin() + (row + 1) * cols_);

  pen_ = startPen;
  std::copy(startRow.begin(), startRow.end(), shown_.begin() + row * cols_);
  std::string erased;
  if (first < tail) WriteChanged(cells, row, first, tail - 1, erased);
  erased += MoveTo(row, tail);
  const int bg = want[cols_ - 1].bg;
  if (pen_.bg != bg) erased += codes_.background(bg);
  erased += codes_.clearToEnd;
  if (erased.size() < written.size()) {
    pen_.row = row;
    pen_.col = tail;
    pen_.bg = bg;
    for (int c = tail; c < cols_; ++c) shown_[static_cast<size_t>(row * cols_ + c)] = Shown{U' ', kUnknown, bg, true};
    out += erased;
  } else {
    pen_ = writtenPen;
    std::copy(writtenRow.begin(), writtenRow.end(), shown_.begin() + row * cols_);
    out += written;
  }
}

// The changed cells of row from..to: the cursor goes to each, or writes the
// unchanged cells on the way again when that is shorter than a move.
void DiffOutput::WriteChanged(const std::vector<OutputCell>& cells, int row, int from, int to, std::string& out) {
  const OutputCell* want = &cells[static_cast<size_t>(row * cols_)];
  for (int c = from; c <= to; ++c) {
    const bool strict = row * cols_ + c == cursor_;
    if (Same(row, c, want[c], strict)) continue;
    if (pen_.row != row || pen_.col != c) {
      const std::string move = MoveTo(row, c);
      bool rewritten = false;
      if (pen_.row == row && pen_.col >= 0 && pen_.col < c) {
        const Pen before = pen_;
        const std::vector<Shown> cellsBefore(shown_.begin() + row * cols_ + before.col,
                                             shown_.begin() + row * cols_ + c);
        std::string again;
        for (int k = before.col; k < c; ++k) Put(want[k], row * cols_ + k == cursor_, again);
        if (again.size() <= move.size()) {
          out += again;
          rewritten = true;
        } else {
          pen_ = before;
          std::copy(cellsBefore.begin(), cellsBefore.end(), shown_.begin() + row * cols_ + before.col);
        }
      }
      if (!rewritten) {
        out += move;
        pen_.row = row;
        pen_.col = c;
      }
    }
    if (const int end = EraseRun(want, row, c, to, out); end > c) {
      c = end - 1;
      continue;
    }
    Put(want[c], strict, out);
  }
}

// A run of blanks in one background from the cursor at col: erased in place
// when that and the move past them are shorter than writing them. Returns
// the column after the run, or col when the blanks are better written.
int DiffOutput::EraseRun(const OutputCell* want, int row, int col, int to, std::string& out) {
  if (!codes_.eraseChars || !codes_.eraseTakesBackground) return col;
  const int bg = want[col].bg;
  int end = col;
  while (end <= to && want[end].ch == U' ' && want[end].bg == bg && row * cols_ + end != cursor_) ++end;
  const int n = end - col;
  if (n < 2) return col;
  const std::string erase = codes_.eraseChars(n);
  const size_t move = end <= to ? MoveTo(row, end).size() : 0;
  if (erase.size() + move >= static_cast<size_t>(n)) return col;
  if (pen_.bg != bg) {
    out += codes_.background(bg);
    pen_.bg = bg;
  }
  out += erase;
  for (int c = col; c < end; ++c) shown_[static_cast<size_t>(row * cols_ + c)] = Shown{U' ', kUnknown, bg, true};
  return end;
}

// One cell at the cursor, which then moves on.
void DiffOutput::Put(const OutputCell& want, bool strict, std::string& out) {
  if (pen_.bg != want.bg) {
    out += codes_.background(want.bg);
    pen_.bg = want.bg;
  }
  const bool blank = want.ch == U' ' && !strict;
  if (!blank && pen_.fg != want.fg) {
    out += codes_.foreground(want.fg);
    pen_.fg = want.fg;
  }
  AppendUtf8(want.ch, out);
  shown_[static_cast<size_t>(pen_.row * cols_ + pen_.col)] = Shown{want.ch, pen_.fg, want.bg, true};
  // After the terminal's last column the cursor waits to wrap, and where
  // it then is depends on the terminal.
  if (++pen_.col >= codes_.cols) pen_.row = pen_.col = kUnknown;
}

std::string DiffOutput::MoveTo(int row, int col) const {
  if (pen_.row == row && pen_.col == col) return {};
  std::string best = codes_.move(row, col);
  // To the start of the next row: a return and a line down (the scroll
  // region is always the whole terminal, so no line down from our rows
  // scrolls).
  if (pen_.row == row - 1 && pen_.col >= 0 && col == 0 && !codes_.carriageReturn.empty() && !codes_.down.empty() &&
      codes_.carriageReturn.size() + codes_.down.size() < best.size())
    best = codes_.carriageReturn + codes_.down;
  if (pen_.row != row || pen_.col < 0) return best;
  const auto consider = [&best](std::string s) {
    if (!s.empty() && s.size() < best.size()) best = std::move(s);
  };
  if (col == 0) consider(codes_.carriageReturn);
  if (col > pen_.col && codes_.right) consider(codes_.right(col - pen_.col));
  if (col < pen_.col && codes_.left) consider(codes_.left(pen_.col - col));
  if (codes_.column) consider(codes_.column(col));
  return best;
}
