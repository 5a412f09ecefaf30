#include "veldt/gui/help_viewer.h"

#include <QGuiApplication>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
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

  // An open help window does not keep the program alive: closing the last
  // program window (Cancel, Exit) still ends it.
  QWidget main_window;
  main_window.show();
  QTimer::singleShot(0, &main_window, &QWidget::close);
  QTimer guard;  // goes with the test, so it cannot end a later test's loop
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(3000);
  EXPECT_EQ(qApp->exec(), 0);
}

}  // namespace
}  // namespace veldt
