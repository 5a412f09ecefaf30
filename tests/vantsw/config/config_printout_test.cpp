/*
 * Tests for the printed configuration listing. Most compare the whole text with golden files under
 * VANT_TESTDATA_DIR, using a fixed date source so the page heading never varies. The rest split
 * the text into lines or count phrases to check paging: a form feed opens each new page with the
 * title, the next line carries "Page N of M", and layout or map sections that overflow a page
 * repeat their heading. PrintoutDate is checked on its own with the time zone fixed.
 */
#include "vantsw/config/config_printout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir_fixture.h"

namespace vantsw::config {
namespace {

// A fixed heading date keeps the golden files comparable from run to run.
const DateSource kFixedDate = [] { return std::string("12/Dec/26 16:45"); };

std::string Golden(const char* name) {
  return std::string(VANT_TESTDATA_DIR) + "/config/" + name;
}

// Set VANT_WRITE_GOLDEN=1 to rewrite a golden file after a deliberate change;
// read the difference before committing it.
void ExpectGolden(const std::string& text, const char* name) {
  // When the variable is set, the comparison below reads back the file just written, so it passes
  // whatever the text is.
  if (std::getenv("VANT_WRITE_GOLDEN")) testing::WriteAll(Golden(name), text);
  EXPECT_EQ(text, testing::ReadAll(Golden(name))) << name;
}

// Splits on '\n' and drops the separators; empty lines in between are kept, and a final newline
// adds no empty last line, so "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lines.push_back(text.substr(start, i - start)), start = i + 1;
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search restarts one character past each hit, so overlapping matches count: "aa" in "aaa"
  // counts 2.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ConfigPrintout, EmptyConfiguration) {
  ModuleConfig cfg = DefaultConfig();
  ExpectGolden(ConfigPrintout(cfg, kFixedDate), "printout_empty.txt");
}

TEST(ConfigPrintout, MapSpillsOntoASecondPage) {
  ModuleConfig cfg = DefaultConfig();
  cfg.option1 = 0x7F;
  cfg.option2 = 12;
  cfg.option3 = 15 | 0x300;
  cfg.layoutCount = 3;
  cfg.layout[0] = 0x0233;  // I/O, 2 words
  cfg.layout[1] = 0x0102;  // input only, 1 word
  cfg.layout[2] = 0x2101;  // output only, disabled LOCAL
  // 40 map entries with masks cycling through 0, 0x00FF and 0xFFFF and rotations from 0 to 16,
  // enough to run onto a second page.
  for (int i = 0; i < 40; ++i) {
    const auto n = static_cast<std::uint16_t>(i);
    cfg.map[i] = {static_cast<std::uint16_t>(513 + n), static_cast<std::uint16_t>(1 + n), 1,
                  static_cast<std::uint16_t>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 0x00FF : 0xFFFF)),
                  static_cast<std::uint16_t>(i % 17)};
  }
  cfg.map[39] = {40, 2000, 1, 0, 0};
  ExpectGolden(ConfigPrintout(cfg, kFixedDate), "printout_two_pages.txt");
}

ModuleConfig WithLayout(int entries) {
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = static_cast<std::uint16_t>(entries);
  for (int i = 0; i < entries; ++i) cfg.layout[i] = 0x0103;
  return cfg;
}

TEST(ConfigPrintout, LayoutPaging) {
  // 39 entries fill page 1 exactly; the map still starts on page 2.
  ModuleConfig cfg = WithLayout(39);
  std::string text = ConfigPrintout(cfg, kFixedDate);
  std::vector<std::string> lines = Lines(text);
  // Index 58 is the 59th line of page 1 and holds the 39th entry; index 59 starts page 2 with a
  // form feed.
  EXPECT_EQ(lines[58].substr(0, 9), "    39   ");
  EXPECT_EQ(lines[59], "\f                         VANT Configuration Printout");
  EXPECT_EQ(lines[60].substr(0, 55), "Page  2 of  2            ==============================");
  EXPECT_EQ(Count(text, "Intended Interbus-S System Layout"), 1);

  // The 40th goes to page 2 under repeated headings.
  cfg = WithLayout(40);
  text = ConfigPrintout(cfg, kFixedDate);
  lines = Lines(text);
  // The 40th entry pushes the section onto page 2, where its heading is printed again at index 61
  // and the entry follows at index 66.
  EXPECT_EQ(Count(text, "Intended Interbus-S System Layout"), 2);
  EXPECT_EQ(lines[61], "                   Intended Interbus-S System Layout");
  EXPECT_EQ(lines[66].substr(0, 9), "    40   ");
  EXPECT_NE(lines[66].find(" 552    808  "), std::string::npos) << lines[66];
}

TEST(ConfigPrintout, PageEstimate) {
  // Each case gives layout and map sizes and the total page count the first page's heading must
  // show.
  const struct { int layout, map; const char* page; } cases[] = {
      {0, 0, "Page  1 of  1 "}, {36, 0, "Page  1 of  2 "}, {56, 56, "Page  1 of  3 "},
      {256, 500, "Page  1 of 15 "}};
  for (const auto& c : cases) {
    ModuleConfig cfg = WithLayout(c.layout);
    for (int i = 0; i < c.map; ++i) cfg.map[i] = {1, 600, 1, 0, 0};
    EXPECT_EQ(Lines(ConfigPrintout(cfg, kFixedDate))[1].substr(0, 14), c.page)
        << c.layout << "/" << c.map;
  }
}

TEST(ConfigPrintout, BitColumn) {
  ModuleConfig cfg = DefaultConfig();
  cfg.map[0] = {1, 600, 1, 0xFFFF, 0};
  cfg.map[1] = {1, 600, 1, 0x00FF, 20};
  cfg.map[2] = {1, 600, 1, 0x8001, 0};
  const std::string text = ConfigPrintout(cfg, kFixedDate);
  // A set mask bit prints as '-' and a clear one as its 1-based bit number modulo 10, leftmost for
  // bit 15; 0xFFFF therefore shows only dashes.
  EXPECT_NE(text.find("     1   ----------------   0\n"), std::string::npos);
  EXPECT_NE(text.find("     1   65432109--------   4\n"), std::string::npos) << "rotate cut to 4";
  // For 0x8001, bits 15 and 0 are dashes, and bit 14 shows '5' because it is the 15th bit.
  EXPECT_NE(text.find("     1   -54321098765432-   0\n"), std::string::npos);
}

TEST(ConfigPrintout, EmptyMapAfterANearlyFullPageGetsItsOwnPage) {
  ModuleConfig cfg = WithLayout(33);  // 16 + 5 + 33 = 54, then the blank line
  const std::string text = ConfigPrintout(cfg, kFixedDate);
  EXPECT_EQ(Count(text, "There are no entries in the mapper table."), 1);
  // Two form feeds mean three pages, the map section with its empty-table line taking the last one
  // alone.
  EXPECT_EQ(Count(text, "\f"), 2);
}

TEST(ConfigPrintout, DateOfThePageHeading) {
  // With the zone fixed, the same epoch seconds give the same heading text on any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(PrintoutDate(1796748300), "08/Dec/26 16:45");
}

}  // namespace
}  // namespace vantsw::config
