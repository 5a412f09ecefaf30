#include "vantsw/ui/files/wild_match.h"

#include <gtest/gtest.h>

namespace {

TEST(WildMatch, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    int match;
  } cases[] = {
      {"*.VTM", "CONFIG1.VTM", 1},
      {"*.VTM", "CONFIG1.BAK", 0},
      {"*.VTM", ".VTM", 1},
      {"*.VTM", "A.VTM.BAK", 0},
      {"*", "", 1},
      {"", "", 1},
      {"", "A", 0},
      {"A", "", 0},
      {"*A*", "XAY", 1},
      // number lists
      {"DATA(1-5,9).TXT", "DATA3.TXT", 1},
      {"DATA(1-5,9).TXT", "DATA9.TXT", 1},
      {"DATA(1-5,9).TXT", "DATA7.TXT", 0},
      {"DATA(1-5,9).TXT", "DATAX.TXT", 0},
      {"DATA(1-5,9).TXT", "DATA.TXT", 0},
      {"LOG(10-).TXT", "LOG10.TXT", 1},
      {"LOG(10-).TXT", "LOG123.TXT", 1},
      {"LOG(10-).TXT", "LOG9.TXT", 0},
      {"LOG(10-).TXT", "LOG99999999999999999999999.TXT", 1},
      {"LOG(5).TXT", "LOG005.TXT", 1},  // all the digits make one number
      {"LOG(5.TXT", "LOG5.TXT", 0},     // not closed
      // classes
      {"[A-C]#.TXT", "B7.TXT", 1},
      {"[A-C]#.TXT", "D7.TXT", 0},
      {"[A-C]#.TXT", "BB.TXT", 0},
      {"[XA-]", "-", 1},  // '-' before ']' is a member
      {"[XA-]", "B", 0},
      {"[AB", "A", 0},    // not closed
      {"[AB", "C", 0},
      {"[A]", "", 0},
      // single-character wildcards
      {"?=*", "AB", 1},
      {"?=*", "A", 0},
      {"?=*", "1B", 0},
      {"?=*", "ab.vtm", 1},
      {"=", "", 0},
      {"#", "A", 0},
      {"?", "\xC1", 0},
      // a character equal to the name's matches first, special or not,
      // so a literal '*' in the name is taken up by a '*' in the pattern
      {"*X", "*AX", 0},
      {"*X", "BAX", 1},
      {"(1)", "(1)", 1},
      {"abc", "ABC", 0},  // case-sensitive
      // a '*' met by a '*' in the name is taken literally; later name
      // positions still see it as a wildcard
      {"*X", "A*X", 1},
      {"*X", "A*BX", 1},
      {"*(1-3)", "A45", 0},
      {"*(1-3)", "A42", 1},  // the star takes "A4", the list the "2"
      {"*#*#", "X1Y2", 1},
      // many stars: every pair of positions is decided once, so these end
      // at once instead of trying every way to share the name out
      {"**********X", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0},
      {"**********X", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAX", 1},
      {"*A*A*A*A*A*A*A*A*A*A*A*B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

}  // namespace
