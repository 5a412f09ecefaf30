/*
 * Checks the form field types: ParseValue turns typed text into the variable a type code names,
 * and FormatValue writes that variable back as text, each returning 1 on success and 0 otherwise.
 * The table cases parse, read the stored number through Read, then format and compare. A Var
 * union, zeroed per case, stands for whatever variable a field points at. Date cases run with TZ
 * pinned to UTC by UtcTest. The remaining tests cover text types, refusals, DateToSeconds,
 * accepted-key ranges and number lists.
 */
#include "vantsw/ui/forms/data_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Every variable kind a field can point at, zeroed per case.
union Var {
  // All members share one storage, so only the member the type uses holds the value.
  std::uint16_t u16;
  std::int16_t i16;
  std::uint32_t u32;
  std::int32_t i32;
  char text[84];
  std::uint16_t list[9];
};

// Pins the time zone for the date conversions; the time-zone test changes it and sets it back.
class UtcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// ok is the expected result of ParseValue; value and shown are checked only when it is 1.
struct ParseCase {
  int type;
  int width;
  const char* text;
  int ok;
  long long value;     // compared for integer types when ok
  const char* shown;   // FormatValue afterwards when ok (null: skip)
};

// Picks the member each type stores: unsigned 16-bit for UShort and State, signed 16-bit for
// Short, signed 32-bit for Int, Long and the signed fixed-point types, and unsigned 32-bit for
// every other type, dates, zips and times included.
long long Read(const Var& v, int type) {
  switch (type) {
    case kTypeUShort:
    case kTypeState: return v.u16;
    case kTypeShort: return v.i16;
    case kTypeSignedHundredths:
    case kTypeInt:
    case kTypeLong:
    case kTypeSignedTenths:
    case kTypeSignedThousandths: return v.i32;
    default: return v.u32;
  }
}

TEST_F(UtcTest, ParseThenFormatRoundTrips) {
  // Worked numbers: Hundredths scale by 100, so '12.5' is 1250. Dates count seconds from 1970:
  // 02/29/95 is 9190 days, the same as 03/01/95, so it is accepted and shown as that day. Times
  // count seconds from midnight: 13:05:09 is 47109. At width 5 there is no room for seconds, so
  // '1305' gives 47100; width 8 refuses it.
  const ParseCase cases[] = {
      // integers: a leading '+' is refused; values must fit the variable
      {kTypeUShort, 6, "65535", 1, 65535, "65535"},
      {kTypeUShort, 6, "65536", 0, 0, nullptr},
      {kTypeUShort, 6, "+5", 0, 0, nullptr},
      {kTypeUShort, 6, "", 0, 0, nullptr},
      {kTypeUShort, 6, "-1", 0, 0, nullptr},
      {kTypeULong, 10, "-1", 0, 0, nullptr},
      {kTypeULong, 10, "4294967295", 1, 4294967295LL, "4294967295"},
      {kTypeShort, 6, "-32768", 1, -32768, "-32768"},
      {kTypeShort, 6, "32768", 0, 0, nullptr},
      {kTypeLong, 11, "-2147483648", 1, -2147483648LL, "-2147483648"},
      {kTypeInt, 11, "12x", 1, 12, "12"},  // leading part counts
      // fixed point
      {kTypeHundredths, 8, "12.5", 1, 1250, "12.50"},
      {kTypeHundredths, 8, "12.50", 1, 1250, "12.50"},
      {kTypeHundredths, 8, "12", 1, 1200, "12.00"},
      {kTypeHundredths, 8, "12.", 0, 0, nullptr},
      {kTypeHundredths, 8, "12.345", 0, 0, nullptr},
      {kTypeHundredths, 8, "", 1, 0, "0.00"},
      {kTypeHundredths, 8, "-1", 0, 0, nullptr},
      {kTypeHundredths, 20, "42949672.96", 0, 0, nullptr},
      {kTypeSignedHundredths, 8, "-3.07", 1, -307, "-3.07"},
      {kTypeSignedHundredths, 8, "-0.5", 1, -50, "-0.50"},
      {kTypeSignedHundredths, 8, "+2", 1, 200, "2.00"},
      {kTypeSignedHundredths, 8, "-", 1, 0, "0.00"},
      {kTypeSignedHundredths, 8, "", 0, 0, nullptr},
      {kTypeTenths, 8, "12.", 1, 120, "12.0"},
      {kTypeTenths, 8, "12.3", 1, 123, "12.3"},
      {kTypeTenths, 8, "12.34", 0, 0, nullptr},
      {kTypeTenths, 8, ".", 1, 0, "0.0"},
      {kTypeSignedTenths, 8, "-0.3", 1, -3, "-0.3"},
      {kTypeTenThousandths, 10, "1.5", 1, 15000, "1.5000"},
      {kTypeTenThousandths, 10, "1.12345", 0, 0, nullptr},
      {kTypeSignedThousandths, 10, "-1.25", 1, -1250, "-1.250"},
      {kTypeThousandths, 10, "3.5", 1, 3500, "3.500"},
      {kTypeThousandths, 10, "3.", 0, 0, nullptr},
      // dates, as midnight UTC
      {kTypeDate, 8, "02/29/95", 1, 794016000, "03/01/95"},  // no leap check
      {kTypeDate, 8, "12/31/99", 1, 946598400, "12/31/99"},
      {kTypeDate, 8, "01/01/88", 0, 0, nullptr},
      {kTypeDate, 8, "01/01/00", 0, 0, nullptr},
      {kTypeDate, 8, "04/31/95", 0, 0, nullptr},
      {kTypeDate, 8, "13/01/95", 0, 0, nullptr},
      {kTypeDate, 8, "1/1/95", 0, 0, nullptr},
      // zip, state, digit groups
      {kTypeZip, 10, "12345", 1, 12345, "12345"},
      {kTypeZip, 10, "12345-6789", 1, 123456789, "12345-6789"},
      {kTypeZip, 10, "1234", 0, 0, nullptr},
      {kTypeState, 2, "TX", 1, 44, "TX"},
      {kTypeState, 2, "AK", 1, 1, "AK"},
      {kTypeState, 2, "WY", 1, 51, "WY"},
      {kTypeState, 2, "XX", 0, 0, nullptr},
      {kTypeNineDigits, 11, "123-45-6789", 1, 123456789, "12-345-6789"},
      {kTypeNineDigits, 11, "12345678", 0, 0, nullptr},
      {kTypeSevenDigits, 8, "5551234", 1, 5551234, "555-1234"},
      // time of day: seconds are wanted when the field has room for them
      {kTypeTimeOfDay, 8, "13:05:09", 1, 47109, "13:05:09"},
      {kTypeTimeOfDay, 5, "1305", 1, 47100, "13:05"},
      {kTypeTimeOfDay, 8, "1305", 0, 0, nullptr},
      {kTypeTimeOfDay, 8, "24:00:00", 0, 0, nullptr},
      {kTypeTimeOfDay, 8, "12:60:00", 0, 0, nullptr},
      {kTypeTimeOfDay, 2, "0700", 1, 25200, "07"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " text '" + c.text + "'");
    Var v{};
    char text[84];
    // A writable copy, since ParseValue may change the text in place, as the phone test shows.
    std::strcpy(text, c.text);
    ASSERT_EQ(ParseValue(&v, text, c.type, c.width), c.ok);
    // A refused parse leaves no value to check.
    if (!c.ok) continue;
    EXPECT_EQ(Read(v, c.type), c.value);
    char shown[84];
    ASSERT_EQ(FormatValue(shown, &v, c.type, c.width), 1);
    EXPECT_STREQ(shown, c.shown);
  }
}

TEST(DataTypes, TextTypesCopyCheckAndCut) {
  struct Case {
    int type;
    const char* text;
    int ok;
    const char* stored;
  } cases[] = {
      {kTypeText, "", 0, ""},
      {kTypeText, "hello world", 1, "hello"},  // cut to the width
      {kTypeDigitDash, "12-34", 1, "12-34"},
      {kTypeDigitDash, "12#4", 0, ""},
      {kTypeDigits, "0123", 1, "0123"},
      {kTypeDigits, "01-3", 0, ""},
      {kTypeDialString, "*70#1-2", 1, "*70#1"},
      {kTypeDialString, "9,1", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Var v{};
    char text[84];
    std::strcpy(text, c.text);
    // Width 5 cuts accepted text; refused text leaves the zeroed variable empty.
    EXPECT_EQ(ParseValue(&v, text, c.type, 5), c.ok);
    EXPECT_STREQ(v.text, c.stored);
  }
}

TEST(DataTypes, PhoneNumberIsStrippedInPlaceAndGrouped) {
  Var v{};
  char text[84] = "(123) 456-7890";
  // The punctuation is dropped from the caller's buffer too, not only from the stored value.
  ASSERT_EQ(ParseValue(&v, text, kTypePhone, 14), 1);
  EXPECT_STREQ(text, "1234567890");
  EXPECT_STREQ(v.text, "1234567890");
  char shown[84];
  ASSERT_EQ(FormatValue(shown, &v, kTypePhone, 14), 1);
  EXPECT_STREQ(shown, "(123)456-7890");

  std::strcpy(text, "555-1234");
  ASSERT_EQ(ParseValue(&v, text, kTypePhone, 14), 1);
  ASSERT_EQ(FormatValue(shown, &v, kTypePhone, 14), 1);
  // Seven digits have no area code, so the brackets stay empty.
  EXPECT_STREQ(shown, "() 555-1234");

  // Refused, but stored as the parse went: the display then has no form.
  std::strcpy(text, "12345678");
  // Eight digits are refused, yet stored; the format then finds no grouping for them.
  EXPECT_EQ(ParseValue(&v, text, kTypePhone, 14), 0);
  EXPECT_EQ(FormatValue(shown, &v, kTypePhone, 14), 0);
  EXPECT_STREQ(shown, "");
}

TEST(DataTypes, NineDigitTextShowsGroupedOnlyWhenComplete) {
  Var v{};
  char text[84] = "123 45 6789";
  ASSERT_EQ(ParseValue(&v, text, kTypeSsnText, 11), 1);
  // Only the digits are stored; FormatValue adds the 3-2-4 dashes.
  EXPECT_STREQ(v.text, "123456789");
  char shown[84];
  ASSERT_EQ(FormatValue(shown, &v, kTypeSsnText, 11), 1);
  EXPECT_STREQ(shown, "123-45-6789");
  std::strcpy(text, "1234567890");
  EXPECT_EQ(ParseValue(&v, text, kTypeSsnText, 11), 0);
}

// Zips, states and choices outside what they can show, and the unknown codes 29 and -29, must all
// return 0 and clear the buffer that held 'junk'.
TEST(DataTypes, ValuesWithoutTextFormReportFailureAndEmptyText) {
  struct Case {
    int type;
    std::uint32_t value;
  } cases[] = {
      {kTypeZip, 300},      {kTypeZip, 100000}, {kTypeZip, 1000000000},
      {kTypeState, 0},      {kTypeState, 52},   {kTypeChoice, 0},
      {29, 0},              {-29, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Var v{};
    v.u32 = c.value;
    // States are read through the 16-bit member, so the value is written there as well.
    if (c.type == kTypeState) v.u16 = static_cast<std::uint16_t>(c.value);
    char shown[84] = "junk";
    EXPECT_EQ(FormatValue(shown, &v, c.type, 10), 0);
    EXPECT_STREQ(shown, "");
  }
}

TEST(DataTypes, FormatNeverWritesBeyondWidth) {
  Var v{};
  v.u32 = 4294967295u;
  char shown[84];
  std::memset(shown, 'x', sizeof shown);
  // Width 4 gives '4294' with its terminator at index 4; index 5 keeps its 'x'.
  ASSERT_EQ(FormatValue(shown, &v, kTypeULong, 4), 1);
  EXPECT_STREQ(shown, "4294");
  EXPECT_EQ(shown[5], 'x');
}

TEST(DataTypes, NegativeCodesAreTheSameType) {
  Var v{};
  char text[84] = "77";
  // A negative code parses and formats as its positive type.
  EXPECT_EQ(ParseValue(&v, text, -kTypeUShort, 5), 1);
  EXPECT_EQ(v.u16, 77);
  char shown[84];
  EXPECT_EQ(FormatValue(shown, &v, -kTypeUShort, 5), 1);
  EXPECT_STREQ(shown, "77");
}

TEST(DataTypes, StateParseClearsTheNumberFirst) {
  Var v{};
  v.u16 = 44;
  char text[84] = "T";
  // The refused 'T' still zeroes the 44 already there.
  EXPECT_EQ(ParseValue(&v, text, kTypeState, 2), 0);
  EXPECT_EQ(v.u16, 0);
}

TEST(DataTypes, TimeOfDayIsReducedAndStoredBack) {
  Var v{};
  // One day plus 1:01:01; formatting shows only the time of day and stores 3661 back.
  v.u32 = 86400 + 3661;
  char shown[84];
  ASSERT_EQ(FormatValue(shown, &v, kTypeTimeOfDay, 8), 1);
  EXPECT_STREQ(shown, "01:01:01");
  EXPECT_EQ(v.u32, 3661u);
}

TEST(DataTypes, TypesWithoutValueStoreNothing) {
  // These types accept any text and leave the variable as it was; a choice with no variable is
  // refused.
  const int noValue[] = {kTypeNone23, kTypeNone27, kTypeNumberList};
  for (int type : noValue) {
    Var v{};
    v.u32 = 0x12345678;
    char text[84] = "1,2";
    EXPECT_EQ(ParseValue(&v, text, type, 5), 1);
    EXPECT_EQ(v.u32, 0x12345678u);
  }
  char one[] = "1";
  EXPECT_EQ(ParseValue(nullptr, one, kTypeChoice, 1), 0);
}

TEST(DataTypes, DateToSecondsFollowsTheCalendar) {
  struct Case {
    // Arguments run from seconds up to the year; a two-digit or four-digit year gives the same
    // result.
    int s, mi, h, d, mo, y;
    std::uint32_t want;
  } cases[] = {
      {0, 0, 0, 1, 1, 70, 0},
      {0, 0, 0, 1, 1, 1970, 0},  // only the last two digits count
      {0, 0, 0, 1, 1, 72, 730 * 86400u},
      {0, 0, 0, 1, 3, 72, 790 * 86400u},  // 1972 was leap
      {0, 0, 0, 1, 1, 73, 1096 * 86400u},
      {59, 59, 23, 31, 12, 99, 946684799u},
      {9, 5, 13, 29, 2, 95, 794016000u + 47109u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(DateToSeconds(c.s, c.mi, c.h, c.d, c.mo, c.y), c.want);
  }
}

// Stored dates are midnight UTC of the day typed; the display gives back
// that day in any time zone, also west of Greenwich where local midnight
// comes after UTC midnight.
TEST_F(UtcTest, DateShowsTheDayTypedInAnyTimeZone) {
  // EST5 lies west of UTC and JST-9 east of it; the stored midnight UTC must still show as
  // 07/04/96.
  for (const char* tz : {"UTC", "EST5", "JST-9"}) {
    SCOPED_TRACE(tz);
    setenv("TZ", tz, 1);
    tzset();
    Var v{};
    char text[84] = "07/04/96";
    ASSERT_EQ(ParseValue(&v, text, kTypeDate, 8), 1);
    char shown[84];
    ASSERT_EQ(FormatValue(shown, &v, kTypeDate, 8), 1);
    EXPECT_STREQ(shown, "07/04/96");
  }
  // Puts UTC back for the tests that follow.
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(DataTypes, AcceptedKeysOnlyForTypesWithEntryRule) {
  // Ranges use BuildCharSet notation; types without an entry rule, and unknown codes, give null.
  EXPECT_STREQ(TypeAcceptedKeys(kTypeText), " -~");
  EXPECT_STREQ(TypeAcceptedKeys(-kTypeUShort), "0-9");
  EXPECT_STREQ(TypeAcceptedKeys(kTypeSignedHundredths), "0-9+.-");
  EXPECT_STREQ(TypeAcceptedKeys(kTypePhone), " 0-9()-");
  const int noRule[] = {kTypeChoice, kTypeNone23, kTypeDigitDash, kTypeDialString,
                        kTypeNone27, kTypeNumberList, 29, -30};
  for (int type : noRule)
    EXPECT_EQ(TypeAcceptedKeys(type), nullptr) << type;
}

TEST(DataTypes, NumberListTextBothWays) {
  std::uint16_t list[9] = {};
  // list[0] is the count and the numbers follow, so '3, 7,12' stores 3, 3, 7, 12; spaces are
  // skipped.
  ASSERT_EQ(ParseNumberList(list, "3, 7,12"), 1);
  EXPECT_EQ(list[0], 3);
  EXPECT_EQ(list[1], 3);
  EXPECT_EQ(list[2], 7);
  EXPECT_EQ(list[3], 12);
  char text[64];
  FormatNumberList(text, list);
  EXPECT_STREQ(text, "3,7,12");

  // Only blanks and a comma give a count of 0 and empty text.
  ASSERT_EQ(ParseNumberList(list, "  ,"), 1);
  EXPECT_EQ(list[0], 0);
  FormatNumberList(text, list);
  EXPECT_STREQ(text, "");

  // Refused texts leave the list as it was.
  std::uint16_t kept[9] = {1, 5};
  // Nine numbers are more than the eight slots after the count, and 65536 does not fit 16 bits;
  // both are refused and the list keeps 1 and 5.
  EXPECT_EQ(ParseNumberList(kept, "1,2,3,4,5,6,7,8,9"), 0);
  EXPECT_EQ(ParseNumberList(kept, "65536"), 0);
  EXPECT_EQ(kept[0], 1);
  EXPECT_EQ(kept[1], 5);
  ASSERT_EQ(ParseNumberList(kept, "65535"), 1);
  EXPECT_EQ(kept[1], 65535);

  // A count of 12 is more than the eight slots; the text shows only the eight stored numbers.
  std::uint16_t tooLong[9] = {12, 1, 2, 3, 4, 5, 6, 7, 8};
  FormatNumberList(text, tooLong);
  EXPECT_STREQ(text, "1,2,3,4,5,6,7,8");
}

}  // namespace
