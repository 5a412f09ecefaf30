#include <string>
#include <vector>

#include "shell_fixture.h"
#include "vantsw/shell/menu_tree.h"

TEST_F(ShellTest, StartsShowsTitleAndMenuBarAndQuitsAtOnce) {
  std::string bar;
  Shell().readSetupAndConnect = [&] {
    AddHotKey(kKeyF9, [&](int, int) { bar = console.RowText(4); });
  };
  console.Press({kInputF1 + 8, 'q'});
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(console.IsOpen());
  EXPECT_EQ(console.RowText(1).substr(16, 47), "V A N T     I N T E R B U S - S     M A S T E R");
  EXPECT_EQ(console.AttrAt(1, 17), 0x1E);
  EXPECT_EQ(console.RowText(2).substr(69, 9), "08May2008");
  EXPECT_EQ(console.RowText(3).substr(22, 34), "CONFIGURATION AND UTILITY SOFTWARE");
  std::string expectedBar = "oNline          oFfline          Utility          Setup          Quit";
  expectedBar.resize(80, ' ');
  EXPECT_EQ(bar, expectedBar);
  EXPECT_EQ(console.RowText(4), std::string(80, ' '));  // the title screen came back
  EXPECT_EQ(console.RowText(19).substr(0, 57), "Use F10 to clear error window (lower right screen corner)");
  EXPECT_EQ(console.Beeps(), 0);
}

TEST_F(ShellTest, UnknownCodesBeepAndTheLoopGoesOn) {
  // /Fa is code 0xC1 (no hot letter: the bar beeps); Esc leaves the bar
  // with code 0, which the loop answers with a beep; "/Z" is typed as is.
  console.Type("\x1Bq");
  EXPECT_EQ(Run({"/Fa", "/Z"}), 0);
  EXPECT_EQ(console.Beeps(), 4);
}

TEST_F(ShellTest, OverlongArgumentsDoNotStopTheStart) {
  std::string bottom;
  Shell().resetConfiguration = [&] { AddHotKey(kKeyF9, [&](int, int) { bottom = Shadow(25, 1, 80); }); };
  // 98 keys that beep at the bar, F9, one more beep as the 100th key; the
  // rest is left out.
  const std::string keys = std::string(98, 'x') + "/F9" + std::string(500, 'x');
  console.Type("q");
  EXPECT_EQ(Run({keys.c_str()}), 0);
  EXPECT_EQ(console.Beeps(), 99);
  EXPECT_NE(bottom.find("Command line too long"), std::string::npos) << bottom;
  EXPECT_EQ(Shadow(25, 1, 80), std::string(80, ' '));
}

TEST_F(ShellTest, UnbuiltFunctionsSayNotAvailable) {
  std::string row23;
  // Start-up steps run after ScreenInit, so a probe hot key can go in there.
  Shell().readSetupAndConnect = [&] {
    AddHotKey(kKeyF9, [&](int, int) { row23 = Shadow(23, 1, 80); });
  };
  console.Type("n\r");  // oNline, Edit configuration
  console.Press({kInputF1 + 8, kInputF10, 'q'});
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(row23.find("Not available in this build"), std::string::npos) << row23;
  // RefreshScreen put the title screen back.
  EXPECT_EQ(Shadow(23, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Shadow(5, 1, 80), std::string(80, ' '));
}

TEST_F(ShellTest, RegisteredFunctionsReplaceThePlaceholder) {
  std::vector<int> ran;
  RegisterMenuAction(kOfflineRead, [&] { ran.push_back(kOfflineRead); });
  RegisterMenuAction(kSetupTerminal, [&] { ran.push_back(kSetupTerminal); });
  console.Type("fr" "st" "f" "q" "q");  // "Quit offline functions" does nothing
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ran, (std::vector<int>{kOfflineRead, kSetupTerminal}));
  EXPECT_EQ(console.Beeps(), 0);
}

TEST_F(ShellTest, QuitRuleAsksOnlyWhenSomethingIsUnsaved) {
  const struct {
    int changed;
    const char* keys;
    int selection;
  } cases[] = {{0, "", kSelectionEnd}, {1, "y", kSelectionEnd}, {1, "\r", kSelectionEnd},
               {1, "n", 0}, {1, "\x1B", 0}};
  for (const auto& c : cases) {
    ScreenReset();
    MemoryConsole fresh;
    ASSERT_TRUE(ScreenInit(&fresh));
    fresh.Type(c.keys);
    *Shell().configChanged = static_cast<std::uint16_t>(c.changed);
    EXPECT_EQ(QuitRule(), c.selection) << c.keys;
    EXPECT_EQ(fresh.KeysLeft(), 0u);
    ScreenExit();
  }
}

TEST_F(ShellTest, DecliningToQuitLeavesTheOperatorOnTheFirstMenu) {
  std::string question;
  std::vector<int> ran;
  Shell().readSetupAndConnect = [&] {
    AddHotKey(kKeyF9, [&](int, int) { question = Shadow(23, 1, 60); });
  };
  RegisterMenuAction(kOfflineEdit, [&] { *Shell().configChanged = 1; });
  RegisterMenuAction(kOnlineEdit, [&] { ran.push_back(kOnlineEdit); });
  console.Type("fe" "q");
  console.Press({kInputF1 + 8, 'n', 13, 13, 'q', 'y'});
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(question.find("Edited or Fetched but not Written. Quit anyway?"), std::string::npos);
  // After "no" the bar opened on its first title: Enter Enter ran oNline's first item.
  EXPECT_EQ(ran, (std::vector<int>{kOnlineEdit}));
}

TEST_F(ShellTest, StartUpAndShutDownStepsRunInOrder) {
  std::vector<std::string> steps;
  ShellState& shell = Shell();
  shell.readSetupAndConnect = [&] {
    steps.push_back(console.IsOpen() ? "setup" : "setup before the console");
    *shell.configChanged = 1;  // start-up clears the flag after these steps
  };
  shell.resetConfiguration = [&] { steps.push_back("reset"); };
  shell.closeCurrentLink = [&] { steps.push_back(console.IsOpen() ? "close too early" : "close"); };
  console.Type("q");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"setup", "reset", "close"}));
}
