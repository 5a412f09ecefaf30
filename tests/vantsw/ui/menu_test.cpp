#include "ui_fixture.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/menu.h"
#include "vantsw/ui/popup.h"

namespace {
const char* const kTitles[] = {"oNline", "oFfline", "Utility", "Setup", "Quit", nullptr};

const char* const kTree[] = {
    "oNline", "Edit configuration", "Print actual Interbus-S system layout", nullptr,
    "oFfline", "Read from disk to memory", "Write from memory to disk", "Edit configuration in memory",
    nullptr,
    "Utility", "View registers", "view Statistics", "Download new firmware to master",
    "BBS terminal emulator", nullptr,
    "Setup", "Sy/Max communications", nullptr,
    "Quit", nullptr,
    nullptr,
};
}  // namespace

class MenuTest : public UiTest {
 protected:
  // F9 is a probe key: pressed while a menu waits, it records a screen row.
  void ProbeRow(int row) {
    AddHotKey(kKeyF9, [this, row](int, int) {
      probedText = Shadow(row, 1, 80);
      probedStyles = Styles(row, 1, 80);
    });
  }
  std::string probedText, probedStyles;
};

TEST_F(MenuTest, TitlesAreSpreadByTheGapAndHotLettersSelect) {
  const int expected[] = {1, 17, 34, 51, 66};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MenuTitleColumn(kTitles, i), expected[i]);

  const struct {
    const char* keys;
    int initial;
    int result;
  } cases[] = {
      {"f", 1, 2},   {"F", 1, 2},   {"q", 3, 5},      {"N", 5, 1},  {"x\x1B", 1, 0},
      {"\r", 3, 3},  {"\n", 3, -3}, {"\x91", 2, 0},   {"\x8C\r", 1, 1}, {"\x8D\r", 5, 5},
      {"\x8D\x8D\r", 1, 3}, {"\r", 9, 5}, {"\r", -4, 1},
  };
  for (const auto& c : cases) {
    console.Type(c.keys);
    EXPECT_EQ(MenuBarSelect(kTitles, 4, c.initial), c.result) << c.keys << " from " << c.initial;
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(MenuTest, BarShowsCurrentTitleAndCapitals) {
  ProbeRow(4);
  console.Press({kInputF1 + 8, 'u'});
  EXPECT_EQ(MenuBarSelect(kTitles, 4, 2), 3);
  EXPECT_EQ(probedText.substr(0, 23), "oNline          oFfline");
  // oNline highlighted with N bright; oFfline current: normal with F bright.
  EXPECT_EQ(probedStyles.substr(0, 6), "131111");
  EXPECT_EQ(probedStyles.substr(6, 10), "1111111111");
  EXPECT_EQ(probedStyles.substr(16, 7), "0200000");
  EXPECT_EQ(probedStyles.substr(79, 1), "1");
  // After the hot letter: the old title wholly in the bar colour, the chosen
  // one wholly bright.
  EXPECT_EQ(Styles(4, 17, 7), "1111111");
  EXPECT_EQ(Styles(4, 34, 7), "2222222");
}

TEST_F(MenuTest, PullDownKeysAndHotLetters) {
  const char* const items[] = {"Alpha", "Beta", "gamma", nullptr};
  const struct {
    const char* keys;
    int initial;
    int result;
  } cases[] = {
      {"\x8B\r", 1, 1},               // Up at the first item: stays
      {"\x8A\x8A\x8A\x8A\r", 1, 3},   // Down past the last: stays
      {"g\x8A\x8A\r", 1, 3},          // no capital: only arrows reach it
      {"b", 1, 2},                    {"\x1B", 2, 0},
      {"\x91", 2, 0},                 {"\r", 7, 3},
      {"\x8C\x8D\r", 2, 2},           // arrows ignored without stuffArrows
  };
  for (const auto& c : cases) {
    console.Type(c.keys);
    EXPECT_EQ(PullDown(items, 5, 10, c.initial, 0), c.result) << c.keys;
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_EQ(KeysQueued(), 0);
  }
}

TEST_F(MenuTest, PullDownDrawsItemsAndKeepsToTheScreen) {
  const char* const items[] = {"Alpha", "Beta item", nullptr};
  ProbeRow(6);
  console.Press({kInputF1 + 8, kKeyEsc});
  EXPECT_EQ(PullDown(items, 5, 75, 1, 0), 0);
  // 75 + 9 + 2 > 80: the box moves to column 78 - 9 = 69 and ends at 80.
  EXPECT_EQ(probedText.substr(68, 12), "\xBA" "Alpha     \xBA");
  EXPECT_EQ(probedStyles.substr(68, 12), "031111111110");
}

TEST_F(MenuTest, PreselectionPicksTitleAndItem) {
  const struct {
    int selection;
    int result;
  } cases[] = {{302, 302}, {309, 304}, {100, 101}, {0, 101}};
  for (const auto& c : cases) {
    console.Type("\r\r");
    EXPECT_EQ(MenuBar(kTree, 4, c.selection), c.result) << c.selection;
  }
}

TEST_F(MenuTest, LeftAndRightHandOverThroughTheQueue) {
  const struct {
    const char* keys;
    int selection;
    int result;
  } cases[] = {
      {"\r\x8C\r", 200, 101},            // oFfline pull-down, Left: oNline's opens
      {"\r\x8C\r", 100, 101},            // at the first title the same one reopens
      {"\r\x8D\x8A\r", 100, 202},        // Right to oFfline, Down, Enter
      {"\r\x8D\r", 400, 500},            // Right onto Quit: not chosen until Enter
      {"\r\x8D" "q", 400, 500},
      {"\r\x1B\x1B", 300, 0},            // Esc in the pull-down, then on the bar
      {"q", 100, 500},
      {"f" "E", 100, 203},
  };
  for (const auto& c : cases) {
    console.Type(c.keys);
    EXPECT_EQ(MenuBar(kTree, 4, c.selection), c.result) << c.keys;
    EXPECT_EQ(console.KeysLeft(), 0u) << c.keys;
    EXPECT_EQ(KeysQueued(), 0) << c.keys;
    EXPECT_EQ(PopupCount(), 0);
  }
}

TEST_F(MenuTest, ConfirmAnswers) {
  const struct {
    const char* keys;
    int result;
    int beeps;
  } cases[] = {
      {"Y", 1, 0}, {"y", 1, 0}, {"S", 1, 0}, {"s", 1, 0}, {"\r", 1, 0},
      {"N", 0, 0}, {"n", 0, 0}, {"\x1B", 0, 0}, {"x\x9A" "z" "n", 0, 3},
  };
  for (const auto& c : cases) {
    console.ClearLog();
    console.Type(c.keys);
    EXPECT_EQ(Confirm("Quit?"), c.result) << c.keys;
    EXPECT_EQ(console.Beeps(), c.beeps) << c.keys;
  }
}

TEST_F(MenuTest, ConfirmPopupLayout) {
  ProbeRow(23);
  std::string top;
  AddHotKey(kKeyF8, [&](int, int) { top = Shadow(22, 1, 12); });
  console.Press({kInputF1 + 8, kInputF1 + 7, 'y'});
  EXPECT_EQ(Confirm("Quit?"), 1);
  EXPECT_EQ(probedText.substr(0, 11), "\xBA  Quit? \xBA ");
  EXPECT_EQ(top, "\xC9" "CONFIRM" "\xCD\xBB  ");
  EXPECT_EQ(Shadow(23, 1, 10), std::string(10, ' '));
}

// Letters typed on a UTF-8 terminal are code page characters; those whose
// one-byte codes are also command keys (e grave Down, ae F1, i circumflex
// Left, i grave Right, u grave F7) act as no key: each beeps and the
// highlight stays where it was.
TEST_F(MenuTest, CodePageLettersRunNoCommand) {
  const int letters[] = {0x97, 0x8A, 0x8B, 0x8C, 0x8D, 0x91, 0x81, 0x82,
                         0x85, 0x94, 0x84, 0xA4, 0x87, 0xE1, kInputForeignCharacter};
  const int n = sizeof letters / sizeof letters[0];
  auto type = [&] {
    for (int l : letters) console.Press({l});
  };
  type();
  console.Press({kKeyEnter});
  type();
  console.Press({kKeyEnter});
  EXPECT_EQ(MenuBar(kTree, 1, 100), 101);
  EXPECT_EQ(console.Beeps(), 2 * n);
  EXPECT_EQ(console.KeysLeft(), 0u);
}
