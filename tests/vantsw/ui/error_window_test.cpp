#include "ui_fixture.h"
#include "vantsw/ui/bottom_note.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/popup.h"

class ErrorWindowTest : public UiTest {
 protected:
  // Runs ErrorWindow and captures the screen while it waits for its key.
  // F9 is the probe: press it while the window waits.
  int Show(const char* message) {
    AddHotKey(kKeyF9, [&](int, int) {
      windowRows = {Shadow(22, 1, 80), Shadow(23, 1, 80), Shadow(24, 1, 80)};
    });
    return ErrorWindow(message);
  }
  std::vector<std::string> windowRows;
};

TEST_F(ErrorWindowTest, SitsInTheLowerRightCorner) {
  console.Press({kInputF1 + 8, kInputF10});  // F9 (our probe), then F10
  EXPECT_EQ(Show("0123456789"), 1);
  ASSERT_EQ(windowRows.size(), 3u);
  EXPECT_EQ(windowRows[0].substr(64, 15), "\xC9\xCD\xCD\xCD\xCD" "ERROR" "\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(windowRows[1].substr(64, 16), "\xBA 0123456789  \xBA ");
  EXPECT_EQ(windowRows[2][64], '\xC8');
  EXPECT_EQ(windowRows[2][78], '\xBC');
  EXPECT_EQ(windowRows[0][63], ' ');  // column 64 untouched
  EXPECT_EQ(PopupCount(), 0);
  EXPECT_EQ(Shadow(23, 65, 15), std::string(15, ' '));  // restored
}

TEST_F(ErrorWindowTest, AMessageWiderThanTheScreenIsCutAtTheWindowEdge) {
  console.Press({kInputF1 + 8, kInputF10});
  EXPECT_EQ(Show(std::string(100, 'm').c_str()), 1);
  ASSERT_EQ(windowRows.size(), 3u);
  EXPECT_EQ(windowRows[1], std::string(79, 'm') + " ");
  EXPECT_EQ(windowRows[0][78], '\xBB');
  // Nothing of it is left behind, on the console or in the shadow.
  EXPECT_EQ(console.RowText(23), std::string(80, ' '));
  EXPECT_EQ(Shadow(23, 80, 53), std::string(53, ' '));
}

TEST_F(ErrorWindowTest, MessageIsInAlertStyle) {
  console.Press({kInputF1 + 8, kInputF10});
  std::string styles;
  AddHotKey(kKeyF9, [&](int, int) { styles = Styles(23, 66, 12); });
  ErrorWindow("0123456789");
  EXPECT_EQ(styles, "044444444440");
}

TEST_F(ErrorWindowTest, OnlyF10OrEscEndTheWait) {
  const struct {
    std::string keys;
    int result;
    int beeps;
  } cases[] = {
      {"\x9A", 1, 1},
      {"\x1B", 0, 1},
      {"xy\r\n\x9A", 1, 5},  // every other key beeps again
  };
  for (const auto& c : cases) {
    console.ClearLog();
    console.Type(c.keys);
    EXPECT_EQ(ErrorWindow("failure"), c.result) << c.keys;
    EXPECT_EQ(console.Beeps(), c.beeps) << c.keys;
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(ErrorWindowTest, FieldErrorAlsoEndsOnLineFeedAndIgnoresTrapSetting) {
  ErrorSources().trapErrors = [] { return 0; };
  console.Type("\n");
  EXPECT_EQ(FieldError("bad value"), 0);
  console.Type("\x9A");
  EXPECT_EQ(FieldError("bad value"), 1);
}

// Not trapped, a failure waits for nobody: its own text goes on the bottom
// row, reaches the terminal at once and stays there, whatever the screen
// draws or restores meanwhile, until the next key or the next message.
TEST_F(ErrorWindowTest, WithTrapErrorsOffTheMessageStaysOnTheBottomRowUntilAKey) {
  ErrorSources().trapErrors = [] { return 0; };
  SaveScreen();
  PutText("Type F2 to load actual system layout from attached master.", 25, 5, 0, ' ', 0);
  console.ClearLog();
  EXPECT_EQ(ErrorMessage("Unable to erase %s", "%s%n"), 1);  // at once, no key read
  EXPECT_EQ(console.Flushes(), 1) << "shown at once";
  EXPECT_EQ(console.Text(25, 40, 40), "Unable to erase %s%n" + std::string(20, ' '));
  EXPECT_EQ(console.AttrAt(25, 40), StyleAttribute(kStyleAlert));
  EXPECT_EQ(console.Text(25, 5, 20), "Type F2 to load actu") << "left of column 40 untouched";
  EXPECT_EQ(PopupCount(), 0);

  // The function ends and the screen is put back: the note survives.
  RefreshScreen();
  ClearToEnd(3, 1);
  EXPECT_EQ(GetKey(0), 0);  // a poll is no key
  UpdateScreen();
  EXPECT_EQ(console.Text(25, 40, 15), "Unable to erase");

  // A longer message ends at column 79; the next message replaces it.
  ErrorWindow("Download verification failed.  Try again or call factory");
  EXPECT_EQ(console.Text(25, 24, 56), "Download verification failed.  Try again or call factory");
  EXPECT_EQ(BottomNote(), "Download verification failed.  Try again or call factory");

  // The next key takes it away and shows the row as the screen has it.
  PutText("left", 25, 70, 0, ' ', 2);
  console.Type("x");
  EXPECT_EQ(WaitKey(), 'x');
  EXPECT_EQ(BottomNote(), "");
  UpdateScreen();
  EXPECT_EQ(console.RowText(25), std::string(69, ' ') + "left" + std::string(7, ' '));
  EXPECT_EQ(console.AttrAt(25, 70), StyleAttribute(kStyleBright));
}

TEST_F(ErrorWindowTest, ErrorMessageNeverTreatsArgumentsAsFormats) {
  std::string row;
  AddHotKey(kKeyF9, [&](int, int) { row = Shadow(23, 1, 80); });
  console.Press({kInputF1 + 8, kInputF10});
  EXPECT_EQ(ErrorMessage("Can't open file \"%s\" for write.", "%s%n%x"), 1);
  EXPECT_NE(row.find("Can't open file \"%s%n%x\" for write."), std::string::npos) << row;
}
