#include "vantsw/config/actual_layout_printout.h"

#include <algorithm>
#include <cstdio>

#include "vantsw/config/layout_codes.h"

namespace vantsw::config {
namespace {

void Heading(std::string& out, unsigned page, unsigned pages, const DateSource& date) {
  char buf[160];
  out += "                        VANT Actual System Layout\n";
  std::snprintf(buf, sizeof buf, "Page %2u of %2u           ==============================      %s\n",
                page, pages, date().c_str());
  out += buf;
}

}  // namespace

std::string ActualLayoutPrintout(const LayoutTable& layout, int count, const DateSource& date) {
  const unsigned n = static_cast<unsigned>(std::clamp(count, 0, kLayoutMax));
  // One page per 55 rows, plus one: 100 devices give 100 / 55 + 1 = 2 pages.
  const unsigned pages = n / 55 + 1;
  unsigned page = 1;
  std::string out;
  Heading(out, page, pages, date);
  out += "\n";
  int counter = 0;
  unsigned index = 0;
  // A do-while, so an empty layout still prints its column headings before the closing form feed.
  do {
    if (counter < 57) {
      out += "  Index   ID   Width  Description\n";
      out += "  -----  ----  -----  -----------------------------------------\n";
      counter += 2;
    }
    while (index < n && counter < 60) {
      const std::uint16_t word = layout[index];
      const int width = LayoutWidth(word);
      char buf[160];
      if (width < 0)
        std::snprintf(buf, sizeof buf, "   %3u   %3u   ??  %s\n", index + 1, word & 0xFFu,
                      DescribeDevice(word).c_str());
      else
        std::snprintf(buf, sizeof buf, "   %3u   %3u   %2u  %s\n", index + 1, word & 0xFFu,
                      static_cast<unsigned>(width), DescribeDevice(word).c_str());
      out += buf;
      ++counter;
      ++index;
    }
    if (counter >= 60 && index < n) {
      // This printout has no form feed between its pages.
      Heading(out, ++page, pages, date);
      // The first page's counter starts at 0 and holds 58 rows. Later pages start at 3, add 2 for
      // the column headings and hold 55 rows.
      counter = 3;
    }
  } while (index < n);
  out += "\f";
  return out;
}

}  // namespace vantsw::config
