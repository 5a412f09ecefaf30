/*
 * Converts between typed field variables and the text line entry edits, chosen by a type code
 * whose sign is ignored. FormatValue writes a variable as text cut to the field width, and
 * ParseValue takes edited text back, returning 1 when it is accepted and stored and 0 when it is
 * refused. TypeAcceptedKeys gives each code's range string of keys that entry lets through.
 * Several parsers strip the caller's text to its digits in place, so the buffer is changed
 * whatever the result. Dates are stored as seconds through DateToSeconds and shown in UTC; number
 * lists are a count followed by that many values.
 */
#include "vantsw/ui/forms/data_types.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

// Two characters per code, in table order; a stored code n, counted from 1, names the pair
// starting at 2*(n-1), and 0 names none.
const char kStateTable[] =
    "AKALARAZCACTCODCDEFLGAHIIAIDILINKSKYLAMAMDMEMIMNMOMSMTNCNDNENHNJNMNVNY"
    "OHOKORPARISCSDTNTXUTVAVTWAWIWVWY";

namespace {

// Number of pairs in kStateTable; both the parser's search and the formatter's range check stop
// there.
constexpr int kStateCount = 51;

// Days before the first of each month, in common and leap form; DateToSeconds takes the second row
// when the two-digit year is divisible by 4.
constexpr int kDaysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};
// February always allows the 29th: the year check is not worth the
// surprise of a date refused only in some years.
constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Copies `s` into `text`, cut to `width` characters.
void Put(char* text, const std::string& s, int width) {
  // `text` needs room for width characters plus the terminator; a negative width gives an empty
  // string.
  std::size_t n = s.size();
  if (width < 0) width = 0;
  if (n > static_cast<std::size_t>(width)) n = static_cast<std::size_t>(width);
  std::memcpy(text, s.data(), n);
  text[n] = 0;
}

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  // snprintf cuts longer output and always terminates, so the returned string is at most 127
  // characters.
  char buf[128];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// A text variable is at most `width` characters; never read past that.
std::string TextVar(const void* value, int width) {
  const char* s = static_cast<const char*>(value);
  return std::string(s, strnlen(s, width < 0 ? 0 : static_cast<std::size_t>(width)));
}

void CopyText(void* value, const char* text, int width) {
  // Longer text is cut silently to width characters and a terminator follows, so the variable
  // needs width + 1 bytes.
  std::size_t n = std::strlen(text);
  if (width < 0) width = 0;
  if (n > static_cast<std::size_t>(width)) n = static_cast<std::size_t>(width);
  char* out = static_cast<char*>(value);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Removes every character that is not a digit, in place; returns the
// number of digits left.
std::size_t StripToDigits(char* text) {
  // `out` never passes `in`, so compacting in place overwrites only bytes already read.
  char* out = text;
  for (const char* in = text; *in != 0; ++in)
    if (std::isdigit(static_cast<unsigned char>(*in))) *out++ = *in;
  *out = 0;
  return static_cast<std::size_t>(out - text);
}

bool OnlyChars(const char* text, const char* allowed) {
  // Digits always pass; any other character must appear in `allowed`, so an empty `allowed` admits
  // digits only, and empty text passes.
  for (; *text != 0; ++text) {
    if (std::isdigit(static_cast<unsigned char>(*text))) continue;
    if (std::strchr(allowed, *text) == nullptr) return false;
  }
  return true;
}

// Value of a run of digits; the run is known to be short.
std::uint32_t Digits(const char* s, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + static_cast<std::uint32_t>(s[i] - '0');
  return v;
}

// Fixed point with `places` decimals. `bareDotOk` lets "12." and "12.5"
// stand for tenths (code 14 and its signed twin). Empty means 0 for the
// unsigned codes and after a sign; a signed code needs at least a sign.
bool ParseFixed(const char* s, int places, bool signedType, bool bareDotOk,
                long long& out) {
  static constexpr long long kScale[] = {1, 10, 100, 1000, 10000};
  bool negative = false;
  if (signedType) {
    if (*s == '+' || *s == '-') {
      negative = *s == '-';
      ++s;
    } else if (*s == 0) {
      // A signed field left empty is refused, but a lone sign passes through and reads as 0.
      return false;
    }
  }
  // Anything beyond 11 digits cannot fit 32 bits however it is scaled;
  // stop counting there so the arithmetic cannot overflow.
  long long whole = 0;
  int wholeDigits = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s, ++wholeDigits)
    if (wholeDigits < 12) whole = whole * 10 + (*s - '0');
  if (wholeDigits > 11) return false;
  long long fraction = 0;
  if (*s == '.') {
    ++s;
    int n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s, ++n)
      if (n < places) fraction = fraction * 10 + (*s - '0');
    // More decimals than the code keeps are refused rather than rounded.
    if (n > places) return false;
    // A dot with nothing after it passes only for tenths codes: "12." then gives whole 12,
    // fraction 0, so 120.
    if (n == 0 && !bareDotOk) return false;
    fraction *= kScale[places - n];
  }
  if (*s != 0) return false;
  // For "12.5" with 2 places: whole 12, one fraction digit 5 scaled by kScale[1] to 50, so v =
  // 12*100 + 50 = 1250.
  long long v = whole * kScale[places] + fraction;
  if (negative) v = -v;
  if (signedType) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
      return false;
  } else if (v > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  out = v;
  return true;
}

// Signed fixed point shown as whole.fraction. The sign is written by hand
// so that values between -1 and 0 keep it ("-0.50", not "0.50"): shown
// without it, an edit that starts from the shown text would flip the value.
std::string SignedFixed(std::int32_t v, int places) {
  static constexpr long long kScale[] = {1, 10, 100, 1000, 10000};
  // Widened before negating, so even the most negative int32 has a magnitude; %0*lld then pads the
  // fraction to `places` digits, e.g. 5 with 2 places prints 0.05.
  long long m = v < 0 ? -static_cast<long long>(v) : v;
  return Printf("%s%lld.%0*lld", v < 0 ? "-" : "", m / kScale[places], places,
                m % kScale[places]);
}

std::string UnsignedFixed(std::uint32_t v, int places) {
  static constexpr std::uint32_t kScale[] = {1, 10, 100, 1000, 10000};
  // With 2 places, 1250 prints 12.50 and 7 prints 0.07.
  return Printf("%lu.%0*lu", static_cast<unsigned long>(v / kScale[places]), places,
                static_cast<unsigned long>(v % kScale[places]));
}

// Integer codes 2 to 7: the leading part of the text in base 10. The
// value must fit the variable: a number typed too large for it is refused
// rather than silently stored modulo its size.
bool ParseInteger(void* value, const char* text, int type) {
  unsigned char first = static_cast<unsigned char>(text[0]);
  bool digit = std::isdigit(first) != 0;
  // A leading '+' or space is refused; '-' passes for every code but kTypeULong, and the range
  // checks below then refuse negative values for the other unsigned codes.
  if (!digit && !(first == '-' && type != kTypeULong)) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // A lone "-" leaves end at text and is refused; text after the leading digits is ignored, so
  // "12x" stores 12.
  if (errno == ERANGE || end == text) return false;
  switch (type) {
    case kTypeUShort:
      if (v < 0 || v > 0xFFFF) return false;
      *static_cast<std::uint16_t*>(value) = static_cast<std::uint16_t>(v);
      return true;
    case kTypeUInt:
    case kTypeULong:
      if (v < 0 || v > 0xFFFFFFFFLL) return false;
      *static_cast<std::uint32_t*>(value) = static_cast<std::uint32_t>(v);
      return true;
    case kTypeShort:
      if (v < -32768 || v > 32767) return false;
      *static_cast<std::int16_t*>(value) = static_cast<std::int16_t>(v);
      return true;
    default:
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max())
        return false;
      *static_cast<std::int32_t*>(value) = static_cast<std::int32_t>(v);
      return true;
  }
}

bool ParseTimeOfDay(std::uint32_t* value, char* text, int width) {
  // "09:30:15" strips to 093015 and gives (9*60+30)*60+15 = 34215 seconds; in a field narrower
  // than 6 columns, "0930" gives 34200.
  std::size_t n = StripToDigits(text);
  // A field wide enough for seconds wants them typed.
  if (!(n == 6 || (n == 4 && width < 6))) return false;
  std::uint32_t h = Digits(text, 2), m = Digits(text + 2, 2);
  std::uint32_t s = (width >= 6) ? Digits(text + 4, 2) : 0;
  if (h > 23 || m > 59 || s > 59) return false;
  *value = (h * 60 + m) * 60 + s;
  return true;
}

bool ParseDate(std::uint32_t* value, char* text) {
  // Six digits, month then day then two-digit year, so "07/04/91" strips to 070491; separators are
  // never checked.
  if (StripToDigits(text) != 6) return false;
  int month = static_cast<int>(Digits(text, 2));
  int day = static_cast<int>(Digits(text + 2, 2));
  int year = static_cast<int>(Digits(text + 4, 2));
  if (month < 1 || month > 12) return false;
  if (day < 1 || day > kDaysInMonth[month - 1]) return false;
  if (year < 89) return false;
  *value = DateToSeconds(0, 0, 0, day, month, year);
  return true;
}

}  // namespace

std::uint32_t DateToSeconds(int seconds, int minutes, int hours, int day, int month,
                            int year) {
  // g is the year taken into 0..99 even for negative input; the month is clamped into 1..12, while
  // day, hours, minutes and seconds are used as given.
  int g = ((year % 100) + 100) % 100;
  int m = month < 1 ? 1 : (month > 12 ? 12 : month);
  // (g - 69) / 4 adds one day for every four years beyond 69, truncated toward zero.
  long long days = static_cast<long long>(g) * 365 + (g - 69) / 4 +
                   kDaysBefore[g % 4 == 0 ? 1 : 0][m - 1] + day;
  long long total = ((days * 24 + hours) * 60 + minutes) * 60 + seconds - 2207606400LL;
  return static_cast<std::uint32_t>(total);  // modulo 2^32, as the record keeps it
}

// Returns 1 with `text` filled, or 0 with `text` empty when the stored value cannot be shown;
// `text` needs width + 1 bytes.
int FormatValue(char* text, void* value, int type, int width) {
  text[0] = 0;
  // The sign only marks a field that may stay empty, so both signs format alike.
  type = std::abs(type);
  std::string s;
  switch (type) {
    case kTypeText:
    case kTypeDigitDash:
    case kTypeDigits:
    case kTypeDialString:
      s = TextVar(value, width);
      break;
    case kTypeUShort:
      s = Printf("%hu", *static_cast<std::uint16_t*>(value));
      break;
    case kTypeUInt:
    case kTypeULong:
      s = Printf("%lu", static_cast<unsigned long>(*static_cast<std::uint32_t*>(value)));
      break;
    case kTypeShort:
      s = Printf("%hd", *static_cast<std::int16_t*>(value));
      break;
    case kTypeInt:
    case kTypeLong:
      s = Printf("%ld", static_cast<long>(*static_cast<std::int32_t*>(value)));
      break;
    case kTypeHundredths:
      s = UnsignedFixed(*static_cast<std::uint32_t*>(value), 2);
      break;
    case kTypeSignedHundredths:
      s = SignedFixed(*static_cast<std::int32_t*>(value), 2);
      break;
    case kTypePhone: {
      std::string d = TextVar(value, 10);
      // Ten or more stored digits show as (123)456-7890, exactly seven as () 456-7890; any other
      // count cannot be shown.
      if (d.size() >= 10)
        s = Printf("(%3.3s)%3.3s-%4.4s", d.c_str(), d.c_str() + 3, d.c_str() + 6);
      else if (d.size() == 7)
        s = Printf("() %3.3s-%4.4s", d.c_str(), d.c_str() + 3);
      else
        return 0;
      break;
    }
    case kTypeDate: {
      // Stored dates are midnight UTC of the day typed; showing them in
      // UTC as well gives back the day typed in every time zone.
      std::time_t t = static_cast<std::time_t>(*static_cast<std::uint32_t*>(value));
      std::tm tm{};
      // gmtime_r fills a local tm, so no shared static result is touched.
      if (gmtime_r(&t, &tm) == nullptr) return 0;
      char buf[32];
      std::strftime(buf, sizeof buf, "%m/%d/%y", &tm);
      s = buf;
      break;
    }
    case kTypeZip: {
      unsigned long v = *static_cast<std::uint32_t*>(value);
      // 123456789 shows as 12345-6789 from v / 10000 and v % 10000; values outside both spans
      // cannot be shown.
      if (v >= 512 && v <= 99999)
        s = Printf("%05lu", v);
      else if (v >= 2097152 && v <= 999999999)
        s = Printf("%05lu-%04lu", v / 10000, v % 10000);
      else
        return 0;
      break;
    }
    case kTypeState: {
      int n = *static_cast<std::uint16_t*>(value);
      if (n < 1 || n > kStateCount) return 0;
      s.assign(kStateTable + 2 * (n - 1), 2);
      break;
    }
    case kTypeTenths:
      s = UnsignedFixed(*static_cast<std::uint32_t*>(value), 1);
      break;
    case kTypeSsnText: {
      char* stored = static_cast<char*>(value);
      // Terminates the stored text within nine bytes and strips it to digits in place, so the
      // variable itself changes; nine digits show as 123-45-6789.
      stored[strnlen(stored, 9)] = 0;
      if (StripToDigits(stored) != 9) return 0;
      s = Printf("%3.3s-%2.2s-%4.4s", stored, stored + 3, stored + 5);
      break;
    }
    case kTypeNineDigits: {
      unsigned long v = *static_cast<std::uint32_t*>(value);
      // 123456789 shows as 12-345-6789.
      s = Printf("%02lu-%03lu-%04lu", v / 10000000, (v / 10000) % 1000, v % 10000);
      break;
    }
    case kTypeTenThousandths:
      s = UnsignedFixed(*static_cast<std::uint32_t*>(value), 4);
      break;
    case kTypeSignedTenths:
      s = SignedFixed(*static_cast<std::int32_t*>(value), 1);
      break;
    case kTypeSignedThousandths:
      s = SignedFixed(*static_cast<std::int32_t*>(value), 3);
      break;
    case kTypeThousandths:
      s = UnsignedFixed(*static_cast<std::uint32_t*>(value), 3);
      break;
    case kTypeTimeOfDay: {
      auto* v = static_cast<std::uint32_t*>(value);
      *v %= 86400;
      unsigned long h = *v / 3600, m = *v / 60 % 60, sec = *v % 60;
      if (width >= 2) s += Printf("%02lu", h);
      if (width >= 5) s += Printf(":%02lu", m);
      if (width >= 8) s += Printf(":%02lu", sec);
      break;
    }
    case kTypeSevenDigits: {
      unsigned long v = *static_cast<std::uint32_t*>(value);
      // 1234567 shows as 123-4567.
      s = Printf("%03lu-%04lu", v / 10000, v % 10000);
      break;
    }
    case kTypeNone23:
    case kTypeNone27:
      // Codes with nothing to show succeed with the empty text set above.
      return 1;
    case kTypeNumberList: {
      // Room sized for eight values of up to five digits, each with a separating comma, plus the
      // terminator.
      char buf[8 * 6 + 1];
      FormatNumberList(buf, static_cast<const std::uint16_t*>(value));
      s = buf;
      break;
    }
    default:
      return 0;
  }
  Put(text, s, width);
  return 1;
}

// Returns 1 when accepted and stored, 0 when refused; text, phone and nine-digit text codes store
// what they got even when the result is 0.
int ParseValue(void* value, char* text, int type, int width) {
  type = std::abs(type);
  switch (type) {
    case kTypeText:
      // Copied before the check: a field that may stay empty (negative
      // code) keeps what the parser made of its text, and an emptied
      // optional text must become empty rather than bring the old one back.
      CopyText(value, text, width);
      return text[0] != 0 ? 1 : 0;
    case kTypeUShort:
    case kTypeUInt:
    case kTypeULong:
    case kTypeShort:
    case kTypeInt:
    case kTypeLong:
      return ParseInteger(value, text, type) ? 1 : 0;
    case kTypeHundredths:
    case kTypeSignedHundredths:
    case kTypeTenths:
    case kTypeTenThousandths:
    case kTypeSignedTenths:
    case kTypeSignedThousandths:
    case kTypeThousandths: {
      int places = 0;
      bool isSigned = false;
      switch (type) {
        case kTypeHundredths: places = 2; break;
        case kTypeSignedHundredths: places = 2; isSigned = true; break;
        case kTypeTenths: places = 1; break;
        case kTypeTenThousandths: places = 4; break;
        case kTypeSignedTenths: places = 1; isSigned = true; break;
        case kTypeSignedThousandths: places = 3; isSigned = true; break;
        default: places = 3; break;
      }
      bool bareDot = type == kTypeTenths || type == kTypeSignedTenths;
      long long v = 0;
      if (!ParseFixed(text, places, isSigned, bareDot, v)) return 0;
      if (isSigned)
        *static_cast<std::int32_t*>(value) = static_cast<std::int32_t>(v);
      else
        *static_cast<std::uint32_t*>(value) = static_cast<std::uint32_t>(v);
      return 1;
    }
    case kTypePhone: {
      std::size_t n = StripToDigits(text);
      // Stored whatever the digit count, so the variable holds the stripped digits even when the
      // result refuses them.
      CopyText(value, text, 10);
      return (n == 7 || n == 10) ? 1 : 0;
    }
    case kTypeDate:
      return ParseDate(static_cast<std::uint32_t*>(value), text) ? 1 : 0;
    case kTypeZip: {
      std::size_t n = StripToDigits(text);
      if (n != 5 && n != 9) return 0;
      *static_cast<std::uint32_t*>(value) = Digits(text, static_cast<int>(n));
      return 1;
    }
    case kTypeState: {
      auto* v = static_cast<std::uint16_t*>(value);
      *v = 0;
      if (std::strlen(text) != 2) return 0;
      for (int i = 0; i < kStateCount; ++i) {
        if (kStateTable[2 * i] == text[0] && kStateTable[2 * i + 1] == text[1]) {
          *v = static_cast<std::uint16_t>(i + 1);
          return 1;
        }
      }
      return 0;
    }
    case kTypeSsnText: {
      std::size_t n = StripToDigits(text);
      CopyText(value, text, 9);
      return n == 9 ? 1 : 0;
    }
    case kTypeNineDigits:
    case kTypeSevenDigits: {
      std::size_t want = type == kTypeNineDigits ? 9 : 7;
      if (StripToDigits(text) != want) return 0;
      *static_cast<std::uint32_t*>(value) = Digits(text, static_cast<int>(want));
      return 1;
    }
    case kTypeTimeOfDay:
      return ParseTimeOfDay(static_cast<std::uint32_t*>(value), text, width) ? 1 : 0;
    case kTypeNone23:
    case kTypeNone27:
    // Returns 1 without touching the variable; number lists go through ParseNumberList instead.
    case kTypeNumberList:
      return 1;
    case kTypeDigitDash:
    case kTypeDigits:
    case kTypeDialString: {
      // kTypeDigitDash also takes '-', kTypeDigits digits only, and kTypeDialString '#', '*' and
      // '-'.
      const char* extra = type == kTypeDigitDash ? "-" : type == kTypeDigits ? "" : "#*-";
      if (!OnlyChars(text, extra)) return 0;
      CopyText(value, text, width);
      return 1;
    }
    default:
      return 0;
  }
}

// Range strings in the BuildCharSet form, where a trailing '-' is an ordinary member, so "0-9+-"
// admits digits, '+' and '-'; other codes get null, which builds an empty set.
const char* TypeAcceptedKeys(int type) {
  switch (std::abs(type)) {
    case kTypeText: return " -~";
    case kTypeUShort:
    case kTypeUInt:
    case kTypeULong:
    case kTypeDigits: return "0-9";
    case kTypeShort:
    case kTypeInt:
    case kTypeLong: return "0-9+-";
    case kTypeHundredths:
    case kTypeTenths:
    case kTypeTenThousandths:
    case kTypeThousandths: return "0-9.";
    case kTypeSignedHundredths:
    case kTypeSignedTenths:
    case kTypeSignedThousandths: return "0-9+.-";
    case kTypePhone:
    case kTypeSsnText:
    case kTypeNineDigits:
    case kTypeSevenDigits: return " 0-9()-";
    case kTypeDate: return "0-9/";
    case kTypeZip: return "0-9-";
    case kTypeState: return "A-Z";
    case kTypeTimeOfDay: return "0-9:";
    default: return nullptr;
  }
}

void FormatNumberList(char* text, const std::uint16_t* list) {
  // list[0] is the count, capped at kNumberListMax, with the values after it; the text has no
  // spaces, such as "10,20,30".
  int count = list[0] > kNumberListMax ? kNumberListMax : list[0];
  char* out = text;
  for (int i = 0; i < count; ++i)
    out += std::sprintf(out, i == 0 ? "%u" : ",%u", static_cast<unsigned>(list[1 + i]));
  *out = 0;
}

// Commas and spaces in any number separate values, so "1,,2" and " 1 2" both give a count of 2;
// empty text gives a count of 0.
int ParseNumberList(std::uint16_t* list, const char* text) {
  std::uint16_t values[kNumberListMax] = {};
  int count = 0;
  const char* s = text;
  while (*s != 0) {
    if (*s == ',' || *s == ' ') {
      ++s;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(*s))) return 0;
    unsigned long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
      v = v * 10 + static_cast<unsigned long>(*s - '0');
      // Checked after each digit, so v never grows past 0xFFFF*10+9 before the refusal.
      if (v > 0xFFFF) return 0;
    }
    if (count == kNumberListMax) return 0;
    values[count++] = static_cast<std::uint16_t>(v);
  }
  // Values gather in a local array first, so a refused text leaves `list` as it was.
  list[0] = static_cast<std::uint16_t>(count);
  for (int i = 0; i < count; ++i) list[1 + i] = values[i];
  return 1;
}
