#include "veldt/gui/help_viewer.h"

#include <QTextBrowser>
#include <gtest/gtest.h>

#include "veldt_fixture.h"

namespace veldt {
namespace {

TEST(HelpViewer, ShowsTheFileOrNothingForTheWholeRun) {
  veldt_test::EnsureQtApp();
  veldt_test::TempDir dir;
  QString path = QString::fromStdString(dir.path() + "/veldt.html");

  HelpViewer missing({path});
  EXPECT_FALSE(missing.Show());
  // Found missing once, help stays unavailable even if the file appears.
  dir.Write("veldt.html", {'<', 'h', '1', '>', 'V', '<', '/', 'h', '1', '>'});
  EXPECT_FALSE(missing.Show());

  HelpViewer found({QString::fromStdString(dir.path() + "/none.html"), path});
  ASSERT_TRUE(found.Show());
  ASSERT_NE(found.Browser(), nullptr);
  EXPECT_TRUE(found.Browser()->isVisible());
  EXPECT_EQ(found.Browser()->windowTitle(), "Using VELDT");
  EXPECT_TRUE(found.Browser()->toPlainText().contains("V"));
}

}  // namespace
}  // namespace veldt
