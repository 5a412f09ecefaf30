#include <cstring>

#include "ui_fixture.h"

using ScreenTest = UiTest;

TEST_F(ScreenTest, PutTextLaysTextOutInItsWidth) {
  struct Case {
    const char* text;
    int width;
    uint32_t flags;
    const char* shown;
  } cases[] = {
      {"AB", 5, 0x20, ".AB.."},       // (5 - 2) / 2 = 1 before, the rest after
      {"AB", 5, 0x40, "...AB"},
      {"AB", 5, 0x00, "AB..."},
      {"AB", 5, 0x60, ".AB.."},       // centring wins over right-justify
      {"ABCDEFG", 4, 0x20, "ABCD"},   // longer than the width: cut
      {"abc", 3, 0x1000, "ABC"},
      {"ab1", 0, 0x1000, "AB1"},      // width 0: the text's own length
      {"\x01\x1b\n", 0, 0, "\x01\x1b\n"},  // control characters are written as they are
  };
  for (const Case& c : cases) {
    ScreenReset();
    MemoryConsole fresh;
    ASSERT_TRUE(ScreenInit(&fresh));
    PutText(c.text, 1, 1, c.width, '.', c.flags);
    const int n = static_cast<int>(std::strlen(c.shown));
    EXPECT_EQ(Shadow(1, 1, n), c.shown) << c.text << " width " << c.width << " flags " << c.flags;
    EXPECT_EQ(fresh.Text(1, 1, n), c.shown) << c.text;
    EXPECT_EQ(ShadowChar(0, n), ' ') << "wrote past the width for " << c.text;
    ScreenExit();
  }
}

TEST_F(ScreenTest, CoordinatesAreClampedAndTextIsCutAtColumn132) {
  PutText("XY", 0, 0, 0, ' ', 0);  // row 0 and column 0 mean the first cell
  EXPECT_EQ(Shadow(1, 1, 2), "XY");
  PutText("abcdef", 30, 130, 0, ' ', 2);  // row above 25 is 25; cut after 132
  EXPECT_EQ(Shadow(25, 130, 3), "abc");
  PutText("Q", 3, 500, 0, ' ', 0);  // column beyond 132 is 132
  EXPECT_EQ(ShadowChar(2, 131), 'Q');
}

TEST_F(ScreenTest, WritesOnlyWhatChanged) {
  PutText("HELLO", 5, 10, 0, ' ', 2);
  EXPECT_EQ(console.Writes(), 1);
  EXPECT_EQ(console.AttrAt(5, 10), 0x1E);
  console.ClearLog();
  PutText("HELLO", 5, 10, 0, ' ', 2);
  EXPECT_EQ(console.Writes(), 0);

  PutText("HELLO", 5, 10, 0, ' ', 1);  // same text, other style: rewritten
  EXPECT_EQ(console.Writes(), 1);
  console.ClearLog();
  PutText("HeLLo", 5, 10, 0, ' ', 1);  // two separate cells changed: two runs
  ASSERT_EQ(console.Runs().size(), 2u);
  EXPECT_EQ(console.Runs()[0].col0, 10);
  EXPECT_EQ(console.Runs()[0].text, "e");
  EXPECT_EQ(console.Runs()[0].attr, 0x71);
  EXPECT_EQ(console.Runs()[1].text, "o");
}

TEST_F(ScreenTest, StyleAttributesFollowTheTable) {
  const int expected[8] = {0x17, 0x71, 0x1E, 0x7E, 0x1C, 0x7C, 0x1C, 0x6C};
  for (int style = 0; style < 8; ++style) {
    PutText("#", 1, 1 + style, 0, ' ', style | 0x100);  // unknown flag bits ignored
    EXPECT_EQ(console.AttrAt(1, 1 + style), expected[style]) << style;
    EXPECT_EQ(ShadowStyle(0, style), style);
  }
}

TEST_F(ScreenTest, ClearsBlankConsoleAndShadow) {
  for (int r = 1; r <= 25; ++r) PutText("0123456789", r, 75, 0, ' ', 2);
  ClearToEol(3, 78);
  EXPECT_EQ(console.Text(3, 75, 6), "012   ");
  EXPECT_EQ(Shadow(3, 75, 10), "012       ");
  EXPECT_EQ(Styles(3, 75, 4), "2220");

  ClearToEnd(24, 80);
  EXPECT_EQ(console.Text(24, 75, 6), "01234 ");
  EXPECT_EQ(console.Text(25, 75, 6), "      ");
  EXPECT_EQ(Shadow(24, 79, 3), "4  ");
  EXPECT_EQ(Shadow(25, 75, 10), "          ");
  EXPECT_EQ(Shadow(23, 75, 3), "012");
}

TEST_F(ScreenTest, RefreshBringsBackTheSnapshotWritingOnlyDifferences) {
  PutText("TITLE", 1, 1, 0, ' ', 2);
  SaveScreen();
  PutText("junk", 10, 10, 0, ' ', 4);
  PutText("TI", 1, 1, 0, ' ', 2);  // unchanged cells
  console.ClearLog();
  RefreshScreen();
  EXPECT_EQ(Shadow(10, 10, 4), "    ");
  EXPECT_EQ(console.Text(10, 10, 4), "    ");
  EXPECT_EQ(console.Writes(), 1);  // only the junk run
  console.ClearLog();
  RefreshScreen();
  EXPECT_EQ(console.Writes(), 0);
}

TEST_F(ScreenTest, FullRedrawRebuildsTheConsoleFromTheShadow) {
  PutText("AB", 2, 3, 0, ' ', 1);
  PutText("CD", 2, 5, 0, ' ', 2);
  SaveScreen();
  console.Fill(0, 0, 2000, '?', 0x07);  // somebody wrote around the toolkit
  RequestFullRedraw();
  console.ClearLog();
  PutText("CD", 2, 5, 0, ' ', 2);  // output first redraws everything
  EXPECT_FALSE(FullRedrawPending());
  EXPECT_EQ(console.Text(2, 1, 8), "  ABCD  ");
  EXPECT_EQ(console.AttrAt(2, 3), 0x71);
  EXPECT_EQ(console.AttrAt(2, 5), 0x1E);
  EXPECT_EQ(console.CharAt(25, 80), ' ');
  // One blanking fill and one run per style.
  EXPECT_EQ(console.Writes(), 3);
}

TEST_F(ScreenTest, WinPrintfFormatsAndCutsLongResults) {
  WinPrintf("%d-%s", 4, 1, 8, '_', 0x40, 12, "ab");
  EXPECT_EQ(Shadow(4, 1, 8), "___12-ab");
  std::string big(300, 'x');
  WinPrintf("%s", 5, 1, 0, ' ', 0, big.c_str());  // no overflow, cut at 135
  EXPECT_EQ(ShadowChar(4, 131), 'x');
}
