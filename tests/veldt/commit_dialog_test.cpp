#include "veldt/gui/commit_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include "veldt/gui/progress_window.h"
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

TEST(CommitDialog, QuestionIsShownWholeWithoutScrolling) {
  veldt_test::EnsureQtApp();
  for (auto which : {loader::CommitCase::Older, loader::CommitCase::Identical,
                     loader::CommitCase::Update}) {
    CommitDialog dialog(nullptr, which, /*step_ms=*/100000);
    dialog.show();
    QApplication::processEvents();
    auto* text = dialog.findChild<QPlainTextEdit*>("commitText");
    // Every line on one row (none wrapped for want of width), and all of
    // them in view.
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
      EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << static_cast<int>(which);
  }
}

TEST(CommitDialog, NotAskedAfterCancel) {
  // Cancel pressed while the run was still finding the loader: the question
  // that follows is answered Cancel at once, never counted down to OK.
  veldt_test::EnsureQtApp();
  ProgressWindow progress(nullptr, loader::RunOptions{});
  progress.findChild<QPushButton*>("cancel")->click();
  bool asked = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (auto* d = qobject_cast<CommitDialog*>(w)) {
        asked = true;
        d->accept();
      } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
        asked = true;
        box->done(QMessageBox::Yes);
      }
    }
  });
  watch.start(20);
  EXPECT_FALSE(progress.AskCommit(loader::CommitCase::Update));
  EXPECT_FALSE(progress.AskCpldWarning("VU01"));
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace veldt
