/*
 * Checks that ActualLayoutPrintout turns a layout table into paged printer text with a header on
 * every page, a form feed only at the very end and the entry count held to 256. It also checks
 * that the print screen prints the table a module link reports, and on a failed read shows the
 * link's error text as is and writes no file. A fixed date source keeps every header byte-for-byte
 * comparable.
 */
#include "vantsw/config/actual_layout_printout.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "screen_fixture.h"
#include "vantsw/config/print_config_screen.h"

namespace vantsw::config {
namespace {

const DateSource kFixedDate = [] { return std::string("12/Dec/26 16:45"); };

TEST(ActualLayoutPrintout, Lines) {
  LayoutTable layout{};
  // Low byte is the ID (0x33 = 51), high byte the width (2), as the first expected row shows.
  layout[0] = 0x0233;
  layout[1] = 0x1002;  // length code 16: no width
  EXPECT_EQ(ActualLayoutPrintout(layout, 2, kFixedDate),
            "                        VANT Actual System Layout\n"
            "Page  1 of  1           ==============================      12/Dec/26 16:45\n"
            "\n"
            "  Index   ID   Width  Description\n"
            "  -----  ----  -----  -----------------------------------------\n"
            "     1    51    2  Analog remote bus I/O 2 words\n"
            "     2     2   ??  Digital remote bus input unknown width\n"
            "\f");
}

TEST(ActualLayoutPrintout, LaterPagesHaveNoFormFeed) {
  LayoutTable layout{};
  layout.fill(0x0008);
  const std::string text = ActualLayoutPrintout(layout, 60, kFixedDate);
  // With 60 entries the first page ends after entry 58, and the second page's header follows at
  // once, with no form feed between.
  EXPECT_NE(text.find("    58     8    0  Bus terminal no I/O\n"
                      "                        VANT Actual System Layout\n"
                      "Page  2 of  2   "),
            std::string::npos);
  EXPECT_NE(text.find("    60     8    0  Bus terminal no I/O\n\f"), std::string::npos);
  // The form feed closes the whole printout, never a page.
  EXPECT_EQ(text.find('\f'), text.size() - 1);
  // A count beyond the table is held to 256 entries.
  EXPECT_EQ(ActualLayoutPrintout(layout, 300, kFixedDate), ActualLayoutPrintout(layout, 256, kFixedDate));
}

class FakeModule : public ModuleLink {
 public:
  bool ok = true;
  bool FetchConfig(ModuleConfig&) override { return false; }
  bool SendConfig(ModuleConfig&) override { return false; }
  // The same one-entry table is reported whether or not the read succeeds; only the result
  // differs.
  bool ReadActualLayout(LayoutTable& layout, int& count) override {
    layout.fill(0);
    layout[0] = 0x0102;
    count = 1;
    return ok;
  }
  bool ReadRegisters(unsigned, std::uint16_t*, int) override { return false; }
  bool WriteRegisters(unsigned, const std::uint16_t*, int) override { return false; }
  // The %s shows whether the text is displayed literally or used as a format.
  std::string LastError() override { return "Timeout %s waiting"; }
};

using ActualLayoutScreenTest = testing::ScreenTest;

TEST_F(ActualLayoutScreenTest, PrintsWhatTheModuleReports) {
  FakeModule module;
  console.Type("\r");
  PrintActualLayoutScreen(&module, kFixedDate);
  LayoutTable expected{};
  expected[0] = 0x0102;
  EXPECT_EQ(testing::ReadAll(dir.File("SYS$PRINT")), ActualLayoutPrintout(expected, 1, kFixedDate));
}

TEST_F(ActualLayoutScreenTest, FailedReadShowsTheLinkTextLiterallyAndAsksNoName) {
  FakeModule module;
  module.ok = false;
  SnapOnF4();
  console.Type(std::string(testing::kSnap) + testing::kF10);
  PrintActualLayoutScreen(&module, kFixedDate);
  ASSERT_EQ(snaps.size(), 1u);
  // Row 22 of the snapped screen carries the link's error text unchanged.
  EXPECT_NE(snaps[0][22].find("Timeout %s waiting"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace vantsw::config
