/*
 * Checks popups against the shadow screen. PopupOpen saves what it covers and draws a framed,
 * titled box, and PopupClose restores those cells and nulls the handle. DrawBox and ScreenExit are
 * checked at their edge cases. Dump turns every shadow cell into a character byte followed by a
 * style digit, so comparing two dumps compares the whole screen at once.
 */
#include <cstring>

#include "ui_fixture.h"
#include "vantsw/ui/popup.h"

using PopupTest = UiTest;

namespace {
// Every cell and style of the shadow screen.
std::string Dump() {
  std::string s;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      s += static_cast<char>(ShadowChar(r, c));
      s += static_cast<char>('0' + ShadowStyle(r, c));
    }
  return s;
}
}  // namespace

TEST_F(PopupTest, NestedPopupsClosedInReverseLeaveTheScreenAsBefore) {
  // Every row gets different content, so a restore that misses any cell shows up in the
  // comparison.
  for (int r = 1; r <= 25; ++r) WinPrintf("row %02d %s", r, 1, 0, ' ', r % 8, r, "abcdefghijklmnopqrstuvwxyz0123456789");
  const std::string before = Dump();
  std::string consoleBefore;
  for (int r = 1; r <= 25; ++r) consoleBefore += console.RowText(r);

  Popup* a = PopupOpen(3, 5, 12, 40, "FIRST");
  PutText("inside", 5, 7, 0, ' ', 2);
  Popup* b = PopupOpen(8, 20, 20, 60, "SECOND");
  EXPECT_EQ(PopupCount(), 2);
  PopupClose(&b);
  // Closing clears the caller's handle, which is why the second close of `a` at the end must do
  // nothing.
  EXPECT_EQ(b, nullptr);
  PopupClose(&a);
  EXPECT_EQ(PopupCount(), 0);

  EXPECT_EQ(Dump(), before);
  std::string consoleAfter;
  for (int r = 1; r <= 25; ++r) consoleAfter += console.RowText(r);
  EXPECT_EQ(consoleAfter, consoleBefore);
  PopupClose(&a);  // null handle: nothing
}

TEST_F(PopupTest, FrameAndCentredTitle) {
  Popup* p = PopupOpen(5, 28, 8, 58, "TITLE");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Shadow(5, 28, 1), "\xC9");
  EXPECT_EQ(Shadow(5, 29, 12), std::string(12, '\xCD'));
  EXPECT_EQ(Shadow(5, 41, 5), "TITLE");  // (28 + 58 + 1 - 5) / 2 = 41
  EXPECT_EQ(Styles(5, 40, 7), "0111110");
  EXPECT_EQ(Shadow(5, 58, 1), "\xBB");
  EXPECT_EQ(Shadow(6, 28, 31), "\xBA" + std::string(29, ' ') + "\xBA");
  EXPECT_EQ(Shadow(8, 28, 1), "\xC8");
  EXPECT_EQ(Shadow(8, 58, 1), "\xBC");
  PopupClose(&p);
}

TEST_F(PopupTest, ATitleWiderThanTheWindowStaysInsideIt) {
  const std::string before = Dump();
  Popup* p = PopupOpen(5, 10, 7, 14, "LONG TITLE");
  // The ten-character title is cut to "LONG" within the box's columns 10 to 14, and columns 9 and
  // 15 outside the box are left untouched.
  EXPECT_EQ(Shadow(5, 9, 7), " LONG  ");
  PopupClose(&p);
  EXPECT_EQ(Dump(), before);
}

TEST_F(PopupTest, DrawBoxOfOneRowShowsTheBottomLine) {
  // When the top and bottom are the same row, the box gets only its bottom line. With frame type 0
  // the row is cleared instead, to spaces in style 0.
  DrawBox(10, 10, 10, 14, 1);
  EXPECT_EQ(Shadow(10, 10, 5), "\xC8\xCD\xCD\xCD\xBC");
  PutText("xxxxx", 11, 10, 0, ' ', 2);
  DrawBox(11, 10, 11, 14, 0);
  EXPECT_EQ(Shadow(11, 10, 5), "     ");
  EXPECT_EQ(Styles(11, 10, 5), "00000");
}

TEST_F(PopupTest, ScreenExitFreesOpenPopups) {
  PopupOpen(2, 2, 5, 5, "");
  PopupOpen(3, 3, 6, 6, "");
  ScreenExit();
  EXPECT_EQ(PopupCount(), 0);
  EXPECT_FALSE(console.IsOpen());
}
