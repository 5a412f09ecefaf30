/*
 * Checks screen printing. PrintCellChar and PrintCellUnderlined turn each shadow cell into a
 * printable byte and an underline mark. PrintScreen, bound to F1 by the fixture, opens a name
 * dialog over the current screen and writes the screen underneath it. Each printed row is 80
 * characters, a carriage return, 80 marks and CR LF, and the page ends with a form feed. The tests
 * answer the dialog with typed keys, probe it with F9 hot keys, and then check the file, the
 * folder listing, the popup count, and that the screen and cursor come back unchanged.
 */
#include <unistd.h>

#include "print_fixture.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/print/screen_print_text.h"

TEST(PrintCellTest, FramePiecesBecomeAsciiOtherNonAsciiBecomesDots) {
  const struct {
    int ch;
    char printed;
  } cases[] = {
      {0xBA, '|'}, {0xBB, '+'}, {0xBC, '+'}, {0xC8, '+'}, {0xC9, '+'}, {0xCD, '-'},
      // Single-line frame pieces have no ASCII picture.
      {0xB3, '.'}, {0xC4, '.'}, {0xDA, '.'},
      {0x00, '.'}, {0x1F, '.'}, {0x80, '.'}, {0xFF, '.'},
      {' ', ' '}, {'A', 'A'}, {'~', '~'}, {'_', '_'},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintCellChar(c.ch), c.printed) << std::hex << c.ch;
}

TEST(PrintCellTest, EveryStyleButNormalAndBrightIsUnderlined) {
  std::string marks;
  // Of styles 0 to 7, only 0 and 2 print without a mark.
  for (int style = 0; style < 8; ++style) marks += PrintCellUnderlined(style) ? '_' : ' ';
  EXPECT_EQ(marks, " _ _____");
}

TEST_F(PrintScreenTest, PrintsTheScreenUnderTheDialogWithAsciiFrameAndUnderlines) {
  // A menu-bar-like top row: a highlighted title, a bright value, an alert.
  PutText("File", 1, 2, 0, ' ', kStyleHighlight);
  PutText("Val", 1, 8, 0, ' ', kStyleBright);
  PutText("Err", 1, 12, 0, ' ', kStyleAlert);
  // A popup with a highlighted title and control / line-drawing characters.
  Popup* popup = PopupOpen(3, 2, 5, 9, "T");
  // Both 0x01 and the single-line piece 0xC4 print as dots, and because the style is not 0 or 2,
  // all three cells are underlined.
  PutText("a\x01\xC4", 4, 3, 0, ' ', kStyleHighBright);

  PressF1("out.txt\r");

  std::string expected;
  expected += PrintedRow(" File  Val Err", " ____      ___");
  expected += PrintedRow("", "");
  // Only the title cell of the popup's top row is highlighted, so the one mark falls under 'T' at
  // index 4.
  expected += PrintedRow(" +--T---+", "    _");
  expected += PrintedRow(" |a..   |", "  ___");
  expected += PrintedRow(" +------+", "");
  // Rows 6 to 25 print blank even though the dialog was showing, so the print is taken from the
  // screen as it was before the dialog opened.
  for (int row = 6; row <= 25; ++row) expected += PrintedRow("", "");  // no dialog in it
  expected += '\f';
  EXPECT_EQ(ReadWhole(folder.path() / "out.txt"), expected);  // taken as typed, lower case
  EXPECT_EQ(folder.Listing(), "out.txt");

  EXPECT_EQ(PopupCount(), 1);  // only ours: the dialog is closed
  EXPECT_EQ(Shadow(12, 20, 39), std::string(39, ' '));
  PopupClose(&popup);
}

TEST_F(PrintScreenTest, DialogOffersTheDefaultNameInBrightUnderscores) {
  std::vector<std::string> rows;
  AddHotKey(kKeyF9, [&](int, int) {
    for (int row = 10; row <= 13; ++row) rows.push_back(Shadow(row, 20, 39));
    rows.push_back(Styles(12, 22, 34));
  });
  PressF1("\x99\x1b");  // F9 probe, then Esc
  ASSERT_EQ(rows.size(), 5u);
  // The title row is a corner, 12 frame lines, PRINT SCREEN, 13 frame lines and a corner, 39
  // columns in all.
  EXPECT_EQ(rows[0], "\xC9" + std::string(12, '\xCD') + "PRINT SCREEN" + std::string(13, '\xCD') + "\xBB");
  EXPECT_EQ(rows[1], "\xBA Output file:" + std::string(24, ' ') + "\xBA");
  EXPECT_EQ(rows[2], "\xBA LPT1:" + std::string(29, '_') + "  \xBA");
  // The whole 34-column entry field, default name and underscore padding alike, is in style 2.
  EXPECT_EQ(rows[4], std::string(34, '2'));
}

TEST_F(PrintScreenTest, EscLeavesTheScreenAsItWasAndWritesNothing) {
  PutText("Status", 1, 1, 0, ' ', kStyleHighlight);
  Popup* popup = PopupOpen(8, 15, 16, 60, "");
  std::string before;
  for (int row = 1; row <= 25; ++row) before += Shadow(row, 1, 80) + Styles(row, 1, 80);

  PressF1("abc\x1b");

  std::string after;
  for (int row = 1; row <= 25; ++row) after += Shadow(row, 1, 80) + Styles(row, 1, 80);
  EXPECT_EQ(after, before);
  EXPECT_EQ(PopupCount(), 1);
  EXPECT_EQ(folder.Listing(), "");
  PopupClose(&popup);
}

TEST_F(PrintScreenTest, NameThatCannotBeOpenedIsReportedAndCanBeCorrected) {
  fs::create_directory(folder.path() / "SUB");
  std::string errorRow;
  AddHotKey(kKeyF9, [&](int, int) { errorRow = Shadow(23, 1, 80); });

  // A folder cannot be printed to; F10, then the kept name is extended.
  PressF1("SUB\r\x99\x9A\xB2/p-1.txt\r");

  EXPECT_NE(errorRow.find("Can't open file \"SUB\" for write."), std::string::npos) << errorRow;
  // Each row is 80 + 1 + 80 + 2 = 163 bytes, so 25 rows plus the closing form feed make 4076
  // bytes.
  EXPECT_EQ(ReadWhole(folder.path() / "SUB" / "p-1.txt").size(), 25u * 163u + 1u);
  EXPECT_EQ(folder.Listing(), "SUB");
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(PrintScreenTest, EscAfterAFailedOpenLeavesWithoutPrinting) {
  PressF1("NO/SUCH/FOLDER/X\r\x9A\x1b");
  EXPECT_EQ(folder.Listing(), "");
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(PrintScreenTest, F1InsideTheDialogOnlyBeeps) {
  int popups = -1;
  AddHotKey(kKeyF9, [&](int, int) { popups = PopupCount(); });
  PressF1("\x91\x99\x1b");
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(console.Beeps(), 1);
  EXPECT_EQ(folder.Listing(), "");
}

TEST_F(PrintScreenTest, WriteFailureIsReportedNotIgnored) {
  // On /dev/full the open succeeds but every write fails, so this test reaches the write error and
  // not the open error.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string errorRow;
  AddHotKey(kKeyF9, [&](int, int) { errorRow = Shadow(23, 1, 80); });
  PressF1("/dev/full\r\x99\x9A");
  EXPECT_NE(errorRow.find("Can't write to disk file."), std::string::npos) << errorRow;
}

TEST_F(PrintScreenTest, CursorOfTheInterruptedScreenIsGivenBack) {
  SetCursorPos(4, 7);
  HideCursor();
  PressF1("\x1b");
  // Position and hidden state are both checked after the dialog has closed.
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorCol(), 7);
  EXPECT_FALSE(CursorVisible());
}
