#include "veldt/gui/commit_dialog.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "veldt_fixture.h"

namespace veldt {
namespace {

TEST(CommitDialog, UpdateCountsDownToOkOthersWait) {
  veldt_test::EnsureQtApp();
  {
    // An update answers OK by itself once the count goes below zero.
    CommitDialog update(nullptr, loader::CommitCase::Update, /*step_ms=*/1);
    EXPECT_TRUE(update.findChild<QProgressBar*>("commitCountdown")->isVisibleTo(&update));
    EXPECT_EQ(update.exec(), QDialog::Accepted);
    EXPECT_EQ(update.Count(), -1);
  }
  {
    CommitDialog older(nullptr, loader::CommitCase::Older, 1);
    EXPECT_FALSE(older.findChild<QProgressBar*>("commitCountdown")->isVisibleTo(&older));
    EXPECT_TRUE(older.findChild<QPlainTextEdit*>("commitText")
                    ->toPlainText()
                    .startsWith("Firmware is older than the one already programmed.\n\n"));
    // Without an answer nothing happens; Cancel gives Cancel.
    QTimer::singleShot(100, &older, [&] {
      EXPECT_EQ(older.Count(), loader::kCommitCountdownStart);
      older.reject();
    });
    EXPECT_EQ(older.exec(), QDialog::Rejected);
  }
}

}  // namespace
}  // namespace veldt
