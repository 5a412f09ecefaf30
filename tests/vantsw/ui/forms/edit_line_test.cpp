#include "vantsw/ui/forms/edit_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console_fixture.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/keys.h"

namespace {

const char kEnterEsc[] = "\r\x1b";

class EditLineTest : public ConsoleTest {
 protected:
  // Edits `start` with the scripted keys; returns the ending key.
  int Edit(const char* start, const std::string& keys, std::uint32_t flags, int width = 20,
           const char* accepted = " -~", const char* exits = kEnterEsc, int fill = '.') {
    std::strcpy(buffer, start);
    console.Type(keys);
    return EditLine(buffer, 5, 10, width, fill, accepted, exits, flags);
  }
  char buffer[140] = {};
};

TEST_F(EditLineTest, EditingKeys) {
  const char ctrlA = 0x01, ctrlD = 0x04, ctrlF = 0x06, ctrlG = 0x07, ctrlR = 0x12,
             ctrlU = 0x15, ctrlV = 0x16, ctrlY = 0x19, bs = 0x08;
  struct Case {
    std::string keys;
    const char* result;
  } cases[] = {
      {{ctrlA, ctrlD}, ""},
      {{ctrlR, 'X'}, "alpha betaX gamma"},       // just after the previous word
      {{ctrlR, ctrlR, 'X'}, "alphaX beta gamma"},
      {{ctrlA, ctrlF, 'X'}, "alpha Xbeta gamma"},  // start of the next word
      {{ctrlA, ctrlF, ctrlF, ctrlF, 'X'}, "alpha beta gammaX"},
      {{ctrlA, ctrlF, ctrlU}, "beta gamma"},
      {{bs, bs}, "alpha beta gam"},
      {{ctrlA, ctrlV}, "lpha beta gamma"},
      {{ctrlA, '\xB8', '\xB8'}, "pha beta gamma"},  // Delete key
      {{ctrlY, 'Z'}, "Z"},
      {{ctrlA, ctrlG, 'X'}, "alpha beta gammaX"},
      {{'\x8c', ctrlD}, "alpha beta gamm"},
      {{'\x8c', '\x8c', '\x8d', 'X'}, "alpha beta gammXa"},
      {{ctrlA, '\x8c', bs, 'X'}, "Xalpha beta gamma"},  // nothing before the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Edit("alpha beta gamma", c.keys + "\r", kEditFromBuffer), kKeyEnter);
    EXPECT_STREQ(buffer, c.result);
  }
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(EditLineTest, ReplaceFirstKeepsTextWhenTheCursorMovesFirst) {
  const std::uint32_t flags = kEditFromBuffer | kEditReplaceFirst;
  Edit("ABC", "X\r", flags);
  EXPECT_STREQ(buffer, "X");
  Edit("ABC", "\x8dX\r", flags);
  EXPECT_STREQ(buffer, "AXBC");
  // A refused key beeps and is dropped: the next character still replaces.
  Edit("ABC", "\x95X\r", flags);
  EXPECT_STREQ(buffer, "X");
  EXPECT_GE(console.Beeps(), 1);
}

TEST_F(EditLineTest, ReplaceFirstShowsOldTextWithCursorAtItsStart) {
  std::strcpy(buffer, "OLD");
  console.Type("\x8d");  // then the script runs out: look at the screen
  try {
    EditLine(buffer, 5, 10, 6, '.', "A-Z", kEnterEsc, kEditFromBuffer | kEditReplaceFirst);
  } catch (const KeyScriptExhausted&) {
  }
  EXPECT_EQ(console.Text(5, 10, 6), "OLD...");
  EXPECT_EQ(console.CursorCol0(), 9 + 1);  // moved one right from the start
}

TEST_F(EditLineTest, FullFieldEndsByItselfWithAutoExit) {
  EXPECT_EQ(Edit("", "12", kEditAutoExit, 2, "0-9"), kKeyEnter);
  EXPECT_STREQ(buffer, "12");
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(EditLineTest, FullFieldRefusesMoreCharacters) {
  Edit("", "12345\r", 0, 3, "0-9");
  EXPECT_STREQ(buffer, "123");
  EXPECT_EQ(console.Beeps(), 2);
  // Inside the text in insert mode a full field beeps even when quiet.
  console.ClearLog();
  Edit("123", "\xB1" "9\r", kEditFromBuffer | kEditQuiet, 3, "0-9");
  EXPECT_STREQ(buffer, "123");
  EXPECT_EQ(console.Beeps(), 1);
  console.ClearLog();
  Edit("", "12345\r", kEditQuiet, 3, "0-9");
  EXPECT_EQ(console.Beeps(), 0);
}

TEST_F(EditLineTest, EscOutsideTheExitSetEmptiesTheText) {
  EXPECT_EQ(Edit("ABC", "D\x1b", kEditFromBuffer, 20, " -~", "\r"), kKeyEsc);
  EXPECT_STREQ(buffer, "");
  // In the exit set it just ends the entry.
  EXPECT_EQ(Edit("ABC", "D\x1b", kEditFromBuffer), kKeyEsc);
  EXPECT_STREQ(buffer, "ABCD");
}

TEST_F(EditLineTest, RightPastTheEndOnlyWhereSpacesAreAccepted) {
  Edit("AB", "\x8d\x8d" "C\r", kEditFromBuffer);
  EXPECT_STREQ(buffer, "AB  C");
  Edit("12", "\x8d\x8d" "3\r", kEditFromBuffer, 20, "0-9");
  EXPECT_STREQ(buffer, "123");
  // The cursor can reach the cell after the field, but nothing is stored
  // there.
  Edit("A", "\x8d\x8d\x8d" "B\r", kEditFromBuffer, 3);
  EXPECT_STREQ(buffer, "A");
  EXPECT_EQ(buffer[4], 0);
  // Past the end, Backspace only moves back.
  Edit("AB", "\x8d\x8d\x08" "C\r", kEditFromBuffer);
  EXPECT_STREQ(buffer, "AB C");
}

TEST_F(EditLineTest, OverwriteUpperCaseAndInsertKey) {
  Edit("abcd", "\xB1xy\r", kEditFromBuffer | kEditOverwrite);
  EXPECT_STREQ(buffer, "xycd");
  EXPECT_EQ(InsertMode(), 1);  // put back after the entry
  Edit("", "ab\r", kEditUpper);
  EXPECT_STREQ(buffer, "AB");
  // The Insert key switches to overwrite for this and later entries.
  std::strcpy(buffer, "abcd");
  console.Press({kInputInsert, kInputHome, 'X', kKeyEnter});
  EditLine(buffer, 5, 10, 20, '.', " -~", kEnterEsc, kEditFromBuffer);
  EXPECT_STREQ(buffer, "Xbcd");
  EXPECT_EQ(InsertMode(), 0);
}

TEST_F(EditLineTest, PaddedResults) {
  struct Case {
    std::uint32_t flags;
    const char* result;
  } cases[] = {
      {kEditPad, "AB    "},
      {kEditPad | kEditCentre, "  AB  "},
      {kEditPad | kEditRight, "    AB"},
      {kEditPad | kEditCentre | kEditRight, "  AB  "},
  };
  for (const Case& c : cases) {
    Edit("", "AB\r", c.flags, 6);
    EXPECT_STREQ(buffer, c.result) << c.flags;
  }
}

TEST_F(EditLineTest, FillCharactersDuringEntryBlanksAfter) {
  std::strcpy(buffer, "");
  console.Type("AB");
  try {
    EditLine(buffer, 5, 10, 6, '.', "A-Z", kEnterEsc, 2);
  } catch (const KeyScriptExhausted&) {
  }
  EXPECT_EQ(console.Text(5, 10, 6), "AB....");

  Edit("", "AB\r", 2, 6, "A-Z");
  EXPECT_EQ(console.Text(5, 9, 8), " AB     ");
  EXPECT_EQ(Shadow(5, 10, 6), "AB    ");
  EXPECT_EQ(ShadowStyle(4, 9), 2);
  EXPECT_EQ(ShadowStyle(4, 14), 2);
  EXPECT_EQ(ShadowStyle(4, 15), 0);
}

TEST_F(EditLineTest, HiddenEntryNeverShowsTheText) {
  Edit("", "pw\r", kEditHidden, 6, " -~", kEnterEsc, '*');
  EXPECT_STREQ(buffer, "pw");
  EXPECT_EQ(console.Text(5, 10, 6), "**    ");
  EXPECT_EQ(Shadow(5, 10, 6), "**    ");
}

TEST_F(EditLineTest, HotKeysActAndAreConsumed) {
  int seen = -2;
  AddHotKey(kKeyF2, [&](int, int position) { seen = position; });
  Edit("", "AB\x92" "C\r", 0);
  EXPECT_STREQ(buffer, "ABC");
  EXPECT_EQ(seen, 2);  // the cursor offset in the field
  // Queued keys reach hot keys as well.
  seen = -2;
  StuffKeys("\x92");
  Edit("", "D\r", 0);
  EXPECT_STREQ(buffer, "D");
  EXPECT_NE(seen, -2);
}

TEST_F(EditLineTest, QueuedKeysComeFirst) {
  StuffKeys("XY");
  Edit("", "Z\r", 0);
  EXPECT_STREQ(buffer, "XYZ");
}

}  // namespace
