// vantsw and the key decoding in a real terminal (tmux), under two terminal
// types, so that function keys, arrows and Esc are known to decode on both.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Terminal {
  const char* term;
  const char* locale;  // C takes the line-drawing path for frames
};

class TerminalTest : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/vant-term-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // The program runs between two snapshots of the terminal modes, then the
  // shell reports its exit status and stays so the screen can be read.
  std::string Wrapped(const std::string& program) {
    return "trap : INT; cd " + TmuxSession::Quote(dir) + " && stty -g > before; env TERM=" + GetParam().term +
           " LC_ALL=" + GetParam().locale + " " +
           program + "; rc=$?; stty -g > after; echo EXIT=$rc; sleep 120";
  }
  std::string dir;
};

TEST_P(TerminalTest, KeysDecodeToTheProgramsCodes) {
  const std::string log = dir + "/keys.log";
  TmuxSession tmux(Wrapped(TmuxSession::Quote(VANT_KEY_ECHO_BIN) + " " + TmuxSession::Quote(log)));
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture();

  struct Key {
    const char* key;
    const char* code;
  };
  // Command keys are 0x100 plus their one-byte code; characters keep theirs.
  std::vector<Key> keys = {
      {"F1", "191"},    {"F2", "192"},    {"F3", "193"},     {"F4", "194"},     {"F5", "195"},
      {"F6", "196"},    {"F7", "197"},    {"F8", "198"},     {"F9", "199"},     {"F10", "19A"},
      {"Up", "18B"},    {"Down", "18A"},  {"Left", "18C"},   {"Right", "18D"},  {"Home", "1B1"},
      {"End", "1B2"},   {"PPage", "1BB"}, {"NPage", "1BA"},  {"DC", "1B8"},     {"BSpace", "1B9"},
      {"Escape", "1B"}, {"Enter", "0D"},  {"Tab", "09"},     {"C-a", "1B1"},    {"C-h", "1B9"},
      {"BTab", "189"},  {"x", "78"},
  };
  if (std::string(GetParam().locale) != "C") {
    // UTF-8 letters arrive as code page characters, never as the command
    // keys that share their one-byte codes (u grave was F7, e grave Down).
    const std::vector<Key> letters = {{"ù", "97"}, {"è", "8A"}, {"ü", "81"}, {"é", "82"}, {"à", "85"},
                                      {"ö", "94"}, {"ä", "84"}, {"ñ", "A4"}, {"ç", "87"}, {"ß", "E1"},
                                      {"中", "100"}};  // outside the code page
    keys.insert(keys.end(), letters.begin(), letters.end());
  }
  std::string expected;
  int count = 0;
  for (const auto& k : keys) {
    tmux.Send(k.key);
    // One key at a time: a lone Esc is only known as such after a pause.
    ASSERT_TRUE(tmux.WaitFor(std::to_string(++count) + " keys, last " + k.code))
        << k.key << "\n" << tmux.Capture();
    expected += std::string(k.code) + "\n";
  }
  // Insert is never a key: it only flips insert mode.
  tmux.Send("IC");
  tmux.Send("y");
  ASSERT_TRUE(tmux.WaitFor(std::to_string(++count) + " keys, last 79, insert 0")) << tmux.Capture();
  expected += "79\n";

  tmux.Send("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("EXIT=0"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(ReadFile(log), expected);
  EXPECT_EQ(ReadFile(dir + "/before"), ReadFile(dir + "/after"));
}

TEST_P(TerminalTest, VantswStartsRunsItsMenusAndGivesTheTerminalBack) {
  // There is no setup file: start-up says so in the error window and then
  // offers the link form.
  TmuxSession tmux(Wrapped(TmuxSession::Quote(VANTSW_BIN)));
  ASSERT_TRUE(tmux.WaitFor("Can't locate setup file.")) << tmux.Capture();
  tmux.Send("F10");
  ASSERT_TRUE(tmux.WaitFor("CONFIGURE THIS COMPUTER")) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("CONFIGURE THIS COMPUTER", false)) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("oNline")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("CONFIGURATION AND UTILITY SOFTWARE"), std::string::npos) << screen;
  EXPECT_NE(screen.find("V A N T     I N T E R B U S - S     M A S T E R"), std::string::npos);
  EXPECT_NE(screen.find("oNline          oFfline          Utility          Setup          Quit"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Use F10 to clear error window (lower right screen corner)"), std::string::npos);

  tmux.Send("F1");  // the screen print, from anywhere once the setup was read
  ASSERT_TRUE(tmux.WaitFor("PRINT SCREEN")) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("PRINT SCREEN", false)) << tmux.Capture();

  tmux.Send("f");  // hot letter of oFfline
  ASSERT_TRUE(tmux.WaitFor("Read from disk to memory")) << tmux.Capture();
  if (std::string(GetParam().locale) == "C") {
    // Line drawing: shift out, then the VT100 letters of corner and line.
    EXPECT_NE(tmux.CaptureEscapes().find("\x0elqq"), std::string::npos) << tmux.CaptureEscapes();
  } else {
    EXPECT_NE(tmux.Capture().find("\u2554\u2550\u2550"), std::string::npos) << tmux.Capture();
  }
  // Blue background (colour 4) behind the frame.
  EXPECT_NE(tmux.CaptureEscapes().find("44m"), std::string::npos);
  tmux.Send("Left");  // hands over to the oNline pull-down
  ASSERT_TRUE(tmux.WaitFor("Print actual Interbus-S system layout")) << tmux.Capture();
  tmux.Send("Right");
  tmux.Send("Right");  // on to Utility
  ASSERT_TRUE(tmux.WaitFor("View registers")) << tmux.Capture();
  tmux.Send("Enter");  // there is no link: the link form is offered first
  ASSERT_TRUE(tmux.WaitFor("CONFIGURE THIS COMPUTER")) << tmux.Capture();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("CONFIGURE THIS COMPUTER", false)) << tmux.Capture();
  tmux.Send("Escape");

  tmux.Send("q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
  screen = tmux.Capture();
  EXPECT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  // The program's screen is gone and the terminal modes are as before.
  EXPECT_EQ(screen.find("CONFIGURATION AND UTILITY SOFTWARE"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(dir + "/before"), ReadFile(dir + "/after"));
}

TEST_P(TerminalTest, InterruptGivesTheTerminalBack) {
  TmuxSession tmux(Wrapped(TmuxSession::Quote(VANTSW_BIN)));
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  tmux.Send("C-c");
  ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("EXIT=130"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(ReadFile(dir + "/before"), ReadFile(dir + "/after"));
}

TEST_P(TerminalTest, KillGivesTheTerminalBack) {
  TmuxSession tmux(Wrapped("sh -c " + TmuxSession::Quote("echo $$ > pid; exec " + std::string(VANTSW_BIN))));
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  ASSERT_EQ(std::system(("kill -TERM $(cat " + dir + "/pid)").c_str()), 0);
  ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("EXIT=143"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("CONFIGURATION AND UTILITY SOFTWARE"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/before"), ReadFile(dir + "/after"));
}

TEST(TerminalSizeTest, TooSmallATerminalGetsAMessageNotAGarbledScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(TmuxSession::Quote(VANTSW_BIN) + "; echo EXIT=$?; sleep 120", 70, 20);
  ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("EXIT=1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("at least 80 columns"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTest,
                         ::testing::Values(Terminal{"xterm-256color", "C.UTF-8"},
                                           Terminal{"screen-256color", "C"}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           return name.substr(0, name.find('-'));
                         });
}  // namespace
