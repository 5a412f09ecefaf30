/*
 * Turns a revision text into a sortable number by finding a day, a month name and a year written
 * together, such as "12jan2005". Months are tried in calendar order, so when the text holds
 * several dates, the earliest month in that order wins.
 */
#include <cctype>
#include <cstdint>
#include <string>

#include "common/loader/image_file.h"

namespace loader {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

uint32_t DateToLong(std::string* text) {
  for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr",
                                        "may", "jun", "jul", "aug",
                                        "sep", "oct", "nov", "dec"};
  const std::string& t = *text;
  for (int month = 0; month < 12; ++month) {
    // Only the first occurrence of each month name is considered.
    size_t at = t.find(kMonths[month]);
    // The month name needs two characters before it for the day and two after it for the year.
    if (at == std::string::npos || at < 2 || at + 5 > t.size()) continue;
    if (!IsDigit(t[at - 2]) || !IsDigit(t[at - 1]) || !IsDigit(t[at + 3]) ||
        !IsDigit(t[at + 4]))
      continue;
    uint32_t day = (t[at - 2] - '0') * 10 + (t[at - 1] - '0');
    uint32_t year = 0;
    // Up to four year digits are read, so "12jan05" gives 5 and "12jan2005" gives 2005.
    for (size_t i = at + 3; i < t.size() && i < at + 7 && IsDigit(t[i]); ++i)
      year = year * 10 + (t[i] - '0');
    // Two-digit years 00..99 mean 2000..2099.
    if (year < 1950) year = 2949 - ((1949 - year) % 1000);
    // For "rev 12jan2005" the result is 2005 * 65536 + 0 * 256 + 12. A two-digit "05" is first
    // mapped to 2949 - 944 = 2005.
    return year * 65536u + static_cast<uint32_t>(month) * 256u + day;
  }
  return 0;
}

}  // namespace loader
