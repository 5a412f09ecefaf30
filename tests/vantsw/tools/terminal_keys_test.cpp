// The terminal emulator's key decoding: what xterm, tmux, screen, the Linux
// console and rxvt send, fed byte by byte.
#include "vantsw/tools/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int K(int scan) { return PrefixedKey(scan); }

TEST(TerminalKeys, SequencesOfTheSupportedTerminals) {
  const struct {
    const char* bytes;
    std::vector<int> keys;
  } cases[] = {
      // xterm, tmux and screen
      {"\x1bOP", {K(kScanF1)}},
      {"\x1bOQ", {K(kScanF2)}},
      {"\x1bOR", {K(kScanF3)}},
      {"\x1bOS", {K(kScanF4)}},
      {"\x1b[11~", {K(kScanF1)}},
      {"\x1b[15~", {K(kScanF5)}},
      {"\x1b[18~", {K(kScanF7)}},
      {"\x1b[19~", {K(kScanF8)}},
      {"\x1b[20~", {K(kScanF9)}},
      {"\x1b[21~", {K(kScanF10)}},
      {"\x1b[2~", {K(kScanInsert)}},
      {"\x1b[3~", {K(kScanDelete)}},
      {"\x1b[A", {K(kScanUp)}},
      {"\x1bOB", {K(kScanDown)}},
      {"\x1b[C", {K(kScanRight)}},
      {"\x1b[D", {K(kScanLeft)}},
      {"\x1b[F", {K(kScanEnd)}},
      {"\x1b[4~", {K(kScanEnd)}},
      // Ctrl-End: xterm and tmux, old xterm, rxvt
      {"\x1b[1;5F", {K(kScanCtrlEnd)}},
      {"\x1b[4;5~", {K(kScanCtrlEnd)}},
      {"\x1bO5F", {K(kScanCtrlEnd)}},
      {"\x1b[8^", {K(kScanCtrlEnd)}},
      // Linux console
      {"\x1b[[A", {K(kScanF1)}},
      {"\x1b[[E", {K(kScanF5)}},
      // Keys with modifiers have no code of their own: ignored
      {"\x1b[1;2P", {K(kScanOther)}},
      {"\x1b[15;5~", {K(kScanOther)}},
      {"\x1b[1;5A", {K(kScanOther)}},
      // Bracketed paste markers around text: the text as typed
      {"\x1b[200~hi\x1b[201~", {K(kScanOther), 'h', 'i', K(kScanOther)}},
      // Plain bytes, control characters included
      {"a\x03\r\x7f", {'a', 3, '\r', 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(DecodeTerminalKeys(c.bytes), c.keys);
  }
}

TEST(TerminalKeys, EscThatStartsNoSequenceIsTypedAsItStands) {
  const struct {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"\x1b", {0x1B}},                      // a lone Esc, after the pause
      {"\x1bx", {0x1B, 'x'}},                // Esc, then a letter (Alt-x)
      {"\x1b\x1b[A", {0x1B, K(kScanUp)}},    // Esc before an arrow
      {"\x1b[", {0x1B, '['}},                // cut short by the pause
      {"\x1b[1\x03", {0x1B, '[', '1', 3}},   // a control byte breaks it
      {std::string("\0\xff", 2), {0, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeTerminalKeys(c.bytes), c.keys);
  }
}

TEST(TerminalKeys, HeldSequenceWaitsForItsEnd) {
  TerminalKeyDecoder d;
  std::vector<int> keys;
  for (char c : std::string("\x1b[2")) d.Feed(static_cast<uint8_t>(c), &keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(d.Pending());
  d.Feed('~', &keys);
  EXPECT_EQ(keys, std::vector<int>{K(kScanInsert)});
  EXPECT_FALSE(d.Pending());
}

TEST(TerminalKeys, EndlessSequenceIsGivenBack) {
  const std::string bytes = "\x1b[" + std::string(40, '1');
  const std::vector<int> keys = DecodeTerminalKeys(bytes);
  ASSERT_EQ(keys.size(), bytes.size());
  EXPECT_EQ(keys.front(), 0x1B);
  EXPECT_EQ(keys.back(), '1');
}

}  // namespace
