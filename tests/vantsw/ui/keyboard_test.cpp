/*
 * Checks how raw console inputs become toolkit keys and how the key reader built on them behaves.
 * MapInputKey and InputFromCharacter translate inputs, while the UiTest fixture's scripted console
 * feeds WaitKey, GetKey and ReadKey. Stuffed keys wait in a queue that is read before the console,
 * Insert is absorbed into a mode toggle, and hot keys registered with AddHotKey are run and
 * swallowed on the way to the caller. The scripted console throws KeyScriptExhausted when a test
 * reads past its script, so the test fails instead of blocking.
 */
#include <vector>

#include "ui_fixture.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/ncurses_keys.h"

using KeyboardTest = UiTest;

TEST(KeyMapTest, InputsBecomeKeysAndCharactersStayCharacters) {
  const struct {
    int input;
    int key;
  } cases[] = {
      {'a', 'a'},           {13, 13},           {27, 27},            {9, 9},
      {10, 10},             {0x08, kKeyBackspace}, {0x01, kKeyHome}, {0x07, kKeyEnd},
      {0x19, kKeyCtrlY},    {0x04, kKeyCtrlD},  {0x15, kKeyCtrlU},   {0x06, kKeyCtrlF},
      {0x12, kKeyCtrlR},    {0x16, kKeyDelete}, {0x03, 0x03},
      {kInputF1, kKeyF1},   {kInputF10, kKeyF10}, {kInputF1 + 4, kKeyF5}, {kInputDown, kKeyDown},
      {kInputUp, kKeyUp},   {kInputLeft, kKeyLeft}, {kInputRight, kKeyRight}, {kInputHome, kKeyHome},
      {kInputEnd, kKeyEnd}, {kInputPageUp, kKeyPageUp}, {kInputPageDown, kKeyPageDown},
      {kInputDelete, kKeyDelete}, {kInputBackspace, kKeyBackspace}, {kInputInsert, kKeyInsertMarker},
      {kInputBackTab, kKeyBackTab}, {kInputForeignCharacter, kKeyForeignCharacter}, {kInputOther, 0},
      // The code page's upper half: letters, never the keys that share
      // their one-byte codes (u grave was F7, e grave Down, e diaeresis
      // back-tab, the box corner Page Up).
      {0x97, 0x97},         {0x8A, 0x8A},       {0x89, 0x89},        {0xBB, 0xBB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapInputKey(c.input), c.key) << std::hex << c.input;
    // Bytes 0x80 to 0xFF are code-page letters, so besides mapping to themselves they must count
    // as character keys.
    if (c.input >= 0x80 && c.input <= 0xFF) {
      EXPECT_TRUE(IsCharacterKey(MapInputKey(c.input)));
    }
  }
  // Key strings name the command keys by their one-byte codes.
  EXPECT_EQ(KeyFromCode(0x91), kKeyF1);
  EXPECT_EQ(KeyFromCode('\r'), kKeyEnter);
  // This is a round trip: the one-byte code of Page Up, read back as unsigned, names Page Up
  // again.
  EXPECT_EQ(KeyFromCode(static_cast<unsigned char>(KeyCode(kKeyPageUp))), kKeyPageUp);
}

TEST_F(KeyboardTest, InsertTogglesModeAndIsNeverReturned) {
  // The fixture starts in insert mode. The first Insert turns it off and the second, before F10,
  // turns it back on, and WaitKey returns neither.
  ASSERT_EQ(InsertMode(), 1);
  console.Press({kInputInsert, 'x'});
  EXPECT_EQ(WaitKey(), 'x');
  EXPECT_EQ(InsertMode(), 0);
  console.Press({kInputInsert, kInputOther, kInputF10});
  EXPECT_EQ(WaitKey(), kKeyF10);  // ignored keys are skipped too
  EXPECT_EQ(InsertMode(), 1);
}

TEST_F(KeyboardTest, QueuedKeysComeFirstInOrder) {
  console.Type("t");
  // Stuffed keys come before the console's typed 't', in the order stuffed, whether they were
  // stuffed as a string or one at a time.
  StuffKeys("ab");
  StuffKey(kKeyF3);
  EXPECT_EQ(WaitKey(), 'a');
  EXPECT_EQ(WaitKey(), 'b');
  EXPECT_EQ(WaitKey(), kKeyF3);
  EXPECT_EQ(WaitKey(), 't');
}

TEST_F(KeyboardTest, PollingNeverWaits) {
  EXPECT_EQ(GetKey(0), 0);
  EXPECT_EQ(ReadKey(1), 0);
  console.Press({kInputOther});  // an ignored key must not make a poll block
  EXPECT_EQ(GetKey(0), 0);
}

TEST_F(KeyboardTest, WithoutAConsoleAWaitGetsEscAndAPollNothing) {
  ScreenExit();
  EXPECT_EQ(WaitKey(), kKeyEsc);  // dialogs give up instead of spinning
  EXPECT_EQ(GetKey(0), 0);
}

TEST_F(KeyboardTest, RunningOutOfScriptFailsInsteadOfHanging) {
  EXPECT_THROW(WaitKey(), KeyScriptExhausted);
  // With a poll limit set, a loop of polls that all find nothing must throw instead of running
  // forever.
  console.SetPollLimit(50);
  EXPECT_THROW(
      {
        for (;;) GetKey(0);
      },
      KeyScriptExhausted);
}

TEST_F(KeyboardTest, FullQueueKeepsTheKeysAlreadyWaiting) {
  // Of 105 stuffed keys only 100 fit in the queue, so the last 5 are refused with a beep each, and
  // the 100 already queued come back in order, wrapping from Z to A.
  for (int i = 0; i < 105; ++i) StuffKey('A' + i % 26);
  EXPECT_EQ(KeysQueued(), 100);
  EXPECT_EQ(console.Beeps(), 5);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(WaitKey(), 'A' + i % 26);
}

TEST_F(KeyboardTest, HotKeysAreConsumedAndStuffedOnesDispatchedToo) {
  std::vector<int> seen;
  AddHotKey(kKeyF1, [&](int key, int pos) {
    seen.push_back(key);
    seen.push_back(pos);
  });
  StuffKey(kKeyF1);
  console.Press({kInputF1, 'z'});
  EXPECT_EQ(WaitKey(), 'z');
  // Each F1, whether stuffed or pressed, reaches the callback with position -1 and is consumed, so
  // WaitKey's first result is 'z'.
  EXPECT_EQ(seen, (std::vector<int>{kKeyF1, -1, kKeyF1, -1}));
}

TEST_F(KeyboardTest, AHotKeyInsideItsOwnCallbackIsAnOrdinaryKey) {
  int calls = 0, inner = 0;
  AddHotKey(kKeyF1, [&](int, int) {
    ++calls;
    inner = WaitKey();  // F1 again: must come back as a key, not recurse
  });
  console.Press({kInputF1, kInputF1, 'q'});
  EXPECT_EQ(WaitKey(), 'q');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inner, kKeyF1);
}

TEST_F(KeyboardTest, RemoveHotKeyTakesTheNewestEntryAndMayRunInsideItsCallback) {
  int first = 0, second = 0;
  AddHotKey(kKeyF2, [&](int, int) { ++first; });
  AddHotKey(kKeyF2, [&](int, int) {
    ++second;
    RemoveHotKey(kKeyF2);
  });
  // With two F2 entries, removal takes the newer one, so the stuffed F2 runs only the first
  // callback.
  RemoveHotKey(kKeyF2);  // removes the second
  RemoveHotKey(kKeyF9);  // none: nothing happens
  StuffKey(kKeyF2);
  StuffKey('x');
  EXPECT_EQ(WaitKey(), 'x');
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  AddHotKey(kKeyF3, [&](int, int) { RemoveHotKey(kKeyF3); });
  StuffKey(kKeyF3);
  StuffKey(kKeyF3);
  // The first F3 runs the callback, which removes its own entry. The second F3 finds no hot key
  // and comes back as an ordinary key, leaving only the F2 entry.
  EXPECT_EQ(WaitKey(), kKeyF3);  // gone after its first run
  EXPECT_EQ(HotKeyCount(), 1);
}

TEST(TerminalInputTest, CharactersBecomeCodePageBytes) {
  const struct {
    unsigned int ch;
    bool utf8;
    int input;
  } cases[] = {
      {'a', true, 'a'},      {0x7F, true, kInputBackspace}, {0x7F, false, kInputBackspace},
      {0x08, true, 0x08},    {0x2554, true, 0xC9},          {0xE9, true, 0x82},  // é
      {0xF9, true, 0x97},    {0xE8, true, 0x8A},            // ù, è: letters, not F7 or Down
      {0x4E2D, true, kInputForeignCharacter},  {0xE9, false, 0xE9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InputFromCharacter(c.ch, c.utf8), c.input) << std::hex << c.ch << " utf8 " << c.utf8;
}
