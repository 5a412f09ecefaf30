#include "vantsw/shell/escapes.h"

#include <gtest/gtest.h>

TEST(EscapesTest, ArgumentsBecomeKeystrokes) {
  const struct {
    std::string argument;
    std::string keys;
  } cases[] = {
      {"fr", "fr"},
      {"/D/E/R/T", "\x7F\x1B\x0D\x09"},
      {"/d/e/r/t", "\x7F\x1B\x0D\x09"},
      {"/F1", "\x91"},
      {"/f9", "\x99"},
      {"/F:", "\x9A"},          // F10
      {"/Fa", "\xC1"},          // a code no menu uses
      {"/F/R", "\x8FR"},        // /F takes the next character, even a "/"
      {"/F\xCFR", "\x0D"},      // 0xCF + 0x60 is a "/", which starts the next escape
      {"of/Rname/R", "of\x0Dname\x0D"},
      {"/Z", "/Z"},             // not an escape: typed as it stands
      {"a/", "a/"},             // "/" at the end
      {"/F", "/F"},             // /F with nothing after it
      {"//R", "/\x0D"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandEscapes(c.argument), c.keys) << c.argument;
}
