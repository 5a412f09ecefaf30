/*
 * Builds the configuration printout as one string. A Printer collects the formatted lines and the
 * page headings. ConfigPrintout writes the option words, then the intended layout with each
 * device's input and output register, then the I/O map rows. It keeps its own line counter and
 * starts a new page near 60 lines. The page total is estimated before anything is printed and
 * shown in every heading, and the date source is called once per heading.
 */
#include "vantsw/config/config_printout.h"

#include <cstdarg>
#include <cstdio>

#include "vantsw/config/layout_codes.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/option_texts.h"

namespace vantsw::config {
namespace {

constexpr const char* kTitle = "                         VANT Configuration Printout\n";

class Printer {
 public:
  explicit Printer(const DateSource& date) : date_(date) {}

  // Formats into a 256-byte buffer, so one call's text longer than 255 characters is cut short.
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out_ += buf;
  }

  void FirstHeading(unsigned pages) {
    out_ += kTitle;
    Add("Page %2u of %2u            ===========================      %s\n", 1u, pages,
        date_().c_str());
    out_ += "\n";
    page_ = 1;
    pages_ = pages;
  }

  // The heading of every later page: a form feed, the title and the page line
  // with its longer rule.
  void NextPage() {
    ++page_;
    out_ += "\f";
    out_ += kTitle;
    Add("Page %2u of %2u            ==============================      %s\n", page_, pages_,
        date_().c_str());
  }

  // Moves the text out, so it is called once, after the last line.
  std::string Take() { return std::move(out_); }

 private:
  // Held by reference and called at each heading, so the source must outlive the Printer.
  const DateSource& date_;
  std::string out_;
  unsigned page_ = 1;
  unsigned pages_ = 1;
};

void MapLine(Printer& p, const MapEntry& e, const PlcUsage& usage) {
  // Only the low four bits of the rotate count are printed.
  const unsigned rotate = e.rotate & 15;
  if (e.mask == 0) {
    p.Add("  %4u (%-8s)  %4u (%-8s)  %4u   - - -  ALL - - -  %2u\n", e.from,
          AreaName(e.from, usage), e.to, AreaName(e.to, usage), e.count, rotate);
    return;
  }
  char bits[17];
  // Goes from bit 15 down. A set mask bit prints '-', and a clear one prints the last digit of its
  // 1-based number: bit 15 shows '6', bit 9 shows '0' and bit 0 shows '1'.
  for (int k = 0; k < 16; ++k) {
    const int bit = 15 - k;
    bits[k] = (e.mask & (1u << bit)) ? '-' : static_cast<char>('0' + (bit + 1) % 10);
  }
  bits[16] = '\0';
  p.Add("  %4u (%-8s)  %4u (%-8s)  %4u   %s  %2u\n", e.from, AreaName(e.from, usage), e.to,
        AreaName(e.to, usage), e.count, bits, rotate);
}

}  // namespace

std::string PrintoutDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[64];
  // When the buffer is too small, strftime returns 0 and leaves the contents unspecified, so the
  // date becomes empty instead.
  if (std::strftime(buf, sizeof buf, "%d/%b/%y %H:%M", &local) == 0) buf[0] = '\0';
  return buf;
}

std::string ConfigPrintout(ModuleConfig& cfg, const DateSource& date) {
  const unsigned m = static_cast<unsigned>(MapLength(cfg.map));
  const unsigned l = static_cast<unsigned>(LayoutCount(cfg));
  // Counts 56 lines a page, adds 4 heading lines per 56 rows of each section and 20 lines for the
  // opening block. For example, l = 100 and m = 20 give (120 + 4 + 20) / 56 + 1 = 3 pages.
  const unsigned pages = (l + m + 4 * (l / 56 + m / 56) + 20) / 56 + 1;
  Printer p(date);
  p.FirstHeading(pages);

  const std::uint16_t o1 = cfg.option1, o3 = cfg.option3;
  p.Add("Outputs disabled by option bit    %s\n", YesNo(o1 & kOptDisableOutputs));
  p.Add("Auto reconfigure on error         %s\n", YesNo(o1 & kOptAutoReconfigure));
  p.Add("Restore configuration on request  %s\n", YesNo(o1 & kOptRestoreConfig));
  p.Add("Allowed to run with module errors %s\n", YesNo(o1 & kOptRunWithErrors));
  p.Add("Inputs on loss of communications  %s\n", InputsText(o1));
  p.Add("Auto restart after error          %s\n", YesNo(!(o1 & kOptNoAutoRestart)));
  p.Add("Stop PLC on error                 %s\n", YesNo(!(o1 & kOptNoStopPlc)));
  p.Add("Consecutive errors to stop after  %u\n", static_cast<unsigned>(cfg.option2));
  p.Add("Serial port baud rate             %s\n", BaudText(o3));
  p.Add("Serial port parity                %s\n", ParityText(o3));
  p.Add("Serial port error check           %s\n", ErrorCheckText(o3));
  p.Add("\n");

  // Starts past the lines the first page already holds: the title block and the option lines.
  int counter = 16;
  PlcUsage usage{};
  BuildPlcUsage(cfg.map, usage);

  // Layout section; an empty layout still gets its headings.
  unsigned index = 0, offset = 0;
  do {
    p.Add("                   Intended Interbus-S System Layout\n");
    p.Add("                  -----------------------------------\n");
    p.Add("\n");
    p.Add("  Index   ID   Width  Input  Output  Description\n");
    p.Add("  -----  ----  -----  -----  ------  -----------------------------------------\n");
    counter += 5;
    while (index < l && counter < 60) {
      const std::uint16_t word = cfg.layout[index];
      const unsigned id = word & 0xFF;
      const int width = LayoutWidth(word);
      if (width < 0)
        p.Add("   %3u   %3u   ??     ", index + 1, id);
      else
        p.Add("   %3u   %3u   %2u     ", index + 1, id, static_cast<unsigned>(width));
      // ID bit 1 gives the device an input register and bit 0 an output register. Both count up
      // from 513 and 769 by each device's width, so after a width-2 device the next pair is 515
      // and 771.
      if (id & 2) p.Add("%4u   ", 513 + offset); else p.Add("----   ");
      if (id & 1) p.Add("%4u  ", 769 + offset); else p.Add("----  ");
      p.Add("  %s\n", DescribeDevice(word).c_str());
      offset += static_cast<unsigned>(LayoutWidthOrZero(word));
      ++counter;
      ++index;
    }
    // A page that the last row filled is still closed, so the map then begins on the new page.
    // Each new layout page repeats the section heading.
    if (counter >= 60) {
      p.NextPage();
      counter = 3;
    }
  } while (index < l);

  // Map section.
  index = 0;
  p.Add("\n");
  ++counter;
  if (m == 0 && counter >= 54) {
    // No room left for the heading: say "no entries" on a page of its own
    // rather than leaving the map section out of the printout.
    p.NextPage();
    p.Add("\n");
    counter = 4;
  }
  do {
    if (counter >= 54) {
      // With fewer than six lines left, 99 skips both the headings and the rows here, so the page
      // break below moves the whole table to a fresh page. This is reached only when the map has
      // entries, because the branch above already handles an empty map near the page end.
      counter = 99;
    } else {
      p.Add("                                I/O Map Table\n");
      p.Add("                               ---------------\n");
      if (m > 0) {
        p.Add("  From             To               Count  Bits enabled      Rotate\n");
        p.Add("  ---------------  ---------------  ----   ----------------  ------\n");
      } else {
        p.Add("  There are no entries in the mapper table.\n\n");
      }
      counter += 4;
    }
    // Rows run until the counter reaches 60.
    while (index < m && counter <= 59) {
      MapLine(p, cfg.map[index], usage);
      ++counter;
      ++index;
    }
    if (index < m) {
      p.NextPage();
      // Later map pages start with a blank line and the counter at 4, and the headings follow on
      // the next pass.
      p.Add("\n");
      counter = 4;
    }
  } while (index < m);

  // Ends the last page with a form feed.
  p.Add("\f");
  return p.Take();
}

}  // namespace vantsw::config
