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
  CharSet set;
  BuildCharSet("A", set);
  BuildCharSet("\r\x1b\x8a\x8b", set);  // rebuilt from scratch
  EXPECT_FALSE(set.Has('A'));
  EXPECT_TRUE(set.Has(0x8A));
  EXPECT_TRUE(set.Has(13));
  EXPECT_FALSE(set.Has(-1));
  EXPECT_FALSE(set.Has(256));
}

}  // namespace
