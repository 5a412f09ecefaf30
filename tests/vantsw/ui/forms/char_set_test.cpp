#include "vantsw/ui/forms/char_set.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Members(const char* range) {
  CharSet set;
  BuildCharSet(range, set);
  std::string out;
  for (int c = 1; c < 256; ++c)
    if (set.Has(c)) out += static_cast<char>(c);
  return out;
}

TEST(BuildCharSet, RangesMembersAndEdgeDashes) {
  struct Case {
    const char* range;
    const char* members;
  } cases[] = {
      {"0-9A-F", "0123456789ABCDEF"},
      {"0-9+-", "+-0123456789"},          // trailing '-' is a member
      {"-A-C", "-ABC"},                   // leading '-' is a member
      {"9-0", "09"},                      // backwards: the two ends only
      {"A-A", "A"},
      {"0-9, ", " ,0123456789"},
      {"A-Z0-9$.\\_~:", "$.0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_~"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Members(c.range), c.members) << c.range;
  EXPECT_EQ(Members(" -~").size(), 95u);  // all printable ASCII
}

TEST(BuildCharSet, KeyCodesAboveAsciiAndReuse) {
  KeySet keys;
  BuildKeySet("A", keys);
  BuildKeySet("\r\x1b\x8a\x8b", keys);  // rebuilt from scratch
  EXPECT_FALSE(keys.Has('A'));
  EXPECT_TRUE(keys.Has(kKeyDown));
  EXPECT_TRUE(keys.Has(13));
  EXPECT_FALSE(keys.Has(0x8A)) << "the code page's e grave is a character, never Down";
  EXPECT_FALSE(keys.Has(-1));
  EXPECT_FALSE(keys.Has(kKeyBase + 0x0D)) << "a command key below 0x80 has no code";

  // Characters of the upper half are members of a character set; the
  // command keys that share their low byte are not.
  CharSet chars;
  BuildCharSet(" -\xFE", chars);
  EXPECT_TRUE(chars.Has(0x8A));
  EXPECT_TRUE(chars.Has(0x97));
  EXPECT_FALSE(chars.Has(kKeyDown));
  EXPECT_FALSE(chars.Has(kKeyF7));
}

}  // namespace
