/*
 * Tests the parsers behind the register commands: register ranges, writes with their values, watch
 * intervals and round counts, plus the timestamp that IsoTime formats for each round. Each table
 * case gives a text and whether it must parse. A refused text must still leave a reason in `why`,
 * and an accepted one must yield the expected fields. The time test sets TZ and calls tzset before
 * each case, then puts the caller's TZ back.
 */
#include "vantsw/shell/register_arguments.h"

#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/shell/register_commands.h"

// An optional 3x or 4x prefix, in either case of x, picks the input or holding set. Registers run
// 1..65536, and the last register may not pass 65536: 65000:537 ends on 65536 exactly, while
// 65000:538 would end one past it.
TEST(RegisterArgumentsTest, ReadRanges) {
  const struct {
    const char* text;
    bool ok;
    // These defaults let each refused case give only its text and false; the loop never reads
    // these fields for such a case.
    RegisterSet set = RegisterSet::kHolding;
    int first = 0, count = 0;
  } cases[] = {
      {"100", true, RegisterSet::kHolding, 100, 1},
      {"100:3", true, RegisterSet::kHolding, 100, 3},
      {"3x5:2", true, RegisterSet::kInput, 5, 2},
      {"3X5", true, RegisterSet::kInput, 5, 1},
      {"4x1025:64", true, RegisterSet::kHolding, 1025, 64},
      {"65536", true, RegisterSet::kHolding, 65536, 1},
      {"65000:537", true, RegisterSet::kHolding, 65000, 537},
      {"1:300", true, RegisterSet::kHolding, 1, 300},  // split by the command, not refused
      {"0", false}, {"65537", false}, {"65000:538", false}, {"100:0", false}, {"100:", false},
      {":3", false}, {"", false}, {"3x", false}, {"5x100", false}, {"-1", false}, {"+1", false},
      {"100:3:4", false}, {"1e2", false}, {"0x64", false}, {"99999999999999999999", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RegisterRange r;
    std::string why;
    // Streaming `why` shows the parser's own reason whenever the accept/refuse result is not the
    // expected one.
    ASSERT_EQ(ParseRegisterRange(c.text, &r, &why), c.ok) << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(r.set, c.set);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.count, c.count);
  }
}

// Values may be decimal from -32768 to 65535 or 0x hex up to 0xFFFF. Negatives are kept as 16-bit
// two's complement, so -1 gives 0xFFFF and -32768 gives 0x8000. "65535=1,2" ends on 65536 and
// passes, while "65536=1,2" would end on 65537 and is refused.
TEST(RegisterArgumentsTest, WritesAndTheirValues) {
  const struct {
    const char* text;
    bool ok;
    RegisterSet set = RegisterSet::kHolding;
    int first = 0;
    std::vector<uint16_t> values = {};
  } cases[] = {
      {"100=5", true, RegisterSet::kHolding, 100, {5}},
      {"100=0,65535,-1,-32768,32767", true, RegisterSet::kHolding, 100, {0, 65535, 0xFFFF, 0x8000, 0x7FFF}},
      {"100=0x0,0xffff,0XBEEF,0x00012", true, RegisterSet::kHolding, 100, {0, 0xFFFF, 0xBEEF, 0x12}},
      {"3x7=-0", true, RegisterSet::kInput, 7, {0}},
      {"65535=1,2", true, RegisterSet::kHolding, 65535, {1, 2}},
      {"100=", false}, {"100", false}, {"=5", false}, {"100=65536", false}, {"100=-32769", false},
      {"100=0x10000", false}, {"100=1,,2", false}, {"100=1,", false}, {"100=,1", false}, {"100=0x", false},
      {"100=0xG", false}, {"100=-0x1", false}, {"100= 1", false}, {"100=+1", false}, {"100=1.5", false},
      {"65536=1,2", false}, {"0=1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RegisterWrite w;
    std::string why;
    ASSERT_EQ(ParseRegisterWrite(c.text, &w, &why), c.ok) << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(w.set, c.set);
    EXPECT_EQ(w.first, c.first);
    EXPECT_EQ(w.values, c.values);
  }
}

TEST(RegisterArgumentsTest, IntervalsAndRounds) {
  std::string why;
  double s = 0;
  // After the loop, s holds the last accepted value, so 0.5 shows that ".5" is read without a
  // leading digit. Good intervals are positive and at most 86400 seconds.
  for (const char* good : {"1", "0.25", "86400", ".5"}) EXPECT_TRUE(ParseInterval(good, &s, &why)) << good;
  EXPECT_DOUBLE_EQ(s, 0.5);
  for (const char* bad : {"0", "-1", "", "1e2", "0x10", "inf", "nan", "86401", "1.2.3", "1s"})
    EXPECT_FALSE(ParseInterval(bad, &s, &why)) << bad;
  long n = 0;
  EXPECT_TRUE(ParseRoundCount("3", &n, &why));
  EXPECT_EQ(n, 3);
  // A count too large for the parser's limit is refused rather than wrapped.
  for (const char* bad : {"0", "-2", "", "x", "99999999999"}) EXPECT_FALSE(ParseRoundCount(bad, &n, &why)) << bad;
}

TEST(RegisterArgumentsTest, RoundTimesAreIso8601WithTheOffset) {
  const char* saved = getenv("TZ");
  // getenv's pointer may be invalidated by the setenv calls below, so the text is copied first.
  const std::string old = saved ? saved : "";
  const struct {
    const char* tz;
    long long ms;
    const char* text;
  } cases[] = {
      {"UTC", 0, "1970-01-01T00:00:00.000+00:00"},
      {"UTC", 1797164709250LL, "2026-12-13T12:25:09.250+00:00"},
      {"CET-1", 1797164709250LL, "2026-12-13T13:25:09.250+01:00"},
      {"NST+3:30", 1797164709005LL, "2026-12-13T08:55:09.005-03:30"},  // POSIX offsets count westwards
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    // Without tzset, the local-time conversion inside IsoTime could keep the previous zone.
    tzset();
    EXPECT_EQ(IsoTime(c.ms), c.text);
  }
  // Restoring, or unsetting if TZ was absent, keeps later tests in this process on the original
  // zone.
  if (saved) setenv("TZ", old.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
