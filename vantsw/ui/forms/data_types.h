// Field data types: what a form field's variable holds, which keys may be
// typed into it, how the value is shown and how typed text is turned back
// into the value. Pure routines: they touch only the value and the text.
//
// Variable sizes by type code (the descriptor's variable must point at
// exactly this; text variables need width + 1 bytes):
//   1 text            2 uint16_t        3, 4 uint32_t      5 int16_t
//   6, 7 int32_t      8 uint32_t/100    9 int32_t/100      10 char[11]
//   11 uint32_t date  12 uint32_t zip   13 uint16_t state  14 uint32_t/10
//   15 char[10]       16 uint32_t       17 uint32_t/10000  18 int32_t/10
//   19 int32_t/1000   20 uint32_t/1000  21 uint32_t time   22 uint32_t
//   24, 25, 26 text   28 uint16_t[9] number list (count, then up to 8)
#pragma once

#include <cstdint>

enum DataType : int {
  kTypeChoice = 0,        // 16-bit index into a choice list (forms only)
  kTypeText = 1,
  kTypeUShort = 2,
  kTypeUInt = 3,
  kTypeULong = 4,
  kTypeShort = 5,
  kTypeInt = 6,
  kTypeLong = 7,
  kTypeHundredths = 8,
  kTypeSignedHundredths = 9,
  kTypePhone = 10,
  kTypeDate = 11,
  kTypeZip = 12,
  kTypeState = 13,
  kTypeTenths = 14,
  kTypeSsnText = 15,
  kTypeNineDigits = 16,
  kTypeTenThousandths = 17,
  kTypeSignedTenths = 18,
  kTypeSignedThousandths = 19,
  kTypeThousandths = 20,
  kTypeTimeOfDay = 21,
  kTypeSevenDigits = 22,
  kTypeNone23 = 23,
  kTypeDigitDash = 24,
  kTypeDigits = 25,
  kTypeDialString = 26,
  kTypeNone27 = 27,
  kTypeNumberList = 28,
};

inline constexpr int kNumberListMax = 8;

// The 51 two-letter state codes of type 13, numbered from 1.
extern const char kStateTable[];

// Value to text. `text` holds at least width + 1 bytes and always ends up
// zero-terminated, at most `width` characters. Returns 1, or 0 when the
// value has no text form (text is then empty). Type 15 strips its stored
// text to digits and type 21 reduces its value mod 86400, both in place.
// The sign of `type` is ignored.
int FormatValue(char* text, void* value, int type, int width);

// Text to value. Returns 1 when the text is acceptable. The value is
// stored as parsing goes, so after a failure it may already be changed.
// Types that strip non-digits do so in `text` itself.
int ParseValue(void* value, char* text, int type, int width);

// Seconds since 1970-01-01 00:00 for a date of the years 1900 + (year mod
// 100), with no time-zone correction, in 32-bit arithmetic.
std::uint32_t DateToSeconds(int seconds, int minutes, int hours, int day,
                            int month, int year);

// The characters line entry accepts for a type (range string for
// BuildCharSet), or null when the type has no entry rule: 0, 23, 24, 26,
// 27, 28 (choice and number lists have their own editors) and anything
// outside 0..28.
const char* TypeAcceptedKeys(int type);

// The number-list text: values joined by ',' ("" for an empty list).
// Counts above 8 are read as 8.
void FormatNumberList(char* text, const std::uint16_t* list);
// Rebuilds a list from text: commas and spaces separate values. Returns 0
// and leaves the list alone when the text holds more than 8 values, a
// value above 65535 or any other character.
int ParseNumberList(std::uint16_t* list, const char* text);
