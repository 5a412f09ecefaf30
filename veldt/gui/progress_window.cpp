#include "veldt/gui/progress_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/loader/progress_log.h"
#include "common/loader/run.h"
#include "veldt/gui/commit_dialog.h"
#include "veldt/gui/message_boxes.h"
#include "veldt/gui/qt_text.h"
#include "veldt/gui/run_view_bridge.h"

namespace veldt {

ProgressWindow::ProgressWindow(QWidget* parent, const loader::RunOptions& options)
    : QDialog(parent), options_(options) {
  setObjectName("progressWindow");
  setModal(true);
  module_line_ = new QLabel(this);
  module_line_->setObjectName("moduleLine");
  file_line_ = new QLabel(this);
  file_line_->setObjectName("fileLine");
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("log");
  log_->setReadOnly(true);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_->setMinimumSize(460, 220);
  // Addresses and byte counts are padded into columns.
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  bar_ = new QProgressBar(this);
  bar_->setObjectName("progress");
  bar_->setRange(0, 100);
  bar_->setValue(0);
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName("ok");
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("cancel");
  ok_->hide();
  connect(ok_, &QPushButton::clicked, this, &ProgressWindow::OkClicked);
  connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::CancelClicked);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(module_line_);
  layout->addWidget(file_line_);
  layout->addWidget(log_, 1);
  layout->addWidget(bar_);
  layout->addLayout(buttons);

  bridge_ = std::make_unique<RunViewBridge>(this);
}

ProgressWindow::~ProgressWindow() {
  // Normally the worker has ended before the window closes. Should the
  // window go while it still works, stop it and wait; display calls it
  // still queues are dropped with the window.
  if (worker_.joinable()) {
    cancel_flag_ = true;
    worker_.join();
  }
}

int ProgressWindow::RunModal() {
  QTimer::singleShot(0, this, &ProgressWindow::StartRun);
  return exec();
}

void ProgressWindow::StartRun() {
  cancel_flag_ = false;
  running_ = true;
  worker_ = std::thread([this] {
    int result = loader::RunFile(options_, *bridge_, &cancel_flag_);
    QMetaObject::invokeMethod(this, [this, result] { RunEnded(result); }, Qt::QueuedConnection);
  });
}

void ProgressWindow::RunEnded(int result) {
  if (worker_.joinable()) worker_.join();
  running_ = false;
  result_ = result;
  if (close_when_done_) done(0);
}

void ProgressWindow::AppendLog(const std::string& text, bool replace_top) {
  log_text_ = loader::ApplyLogMessage(log_text_, text, replace_top);
  log_->setPlainText(LogToQt(log_text_));
  log_->verticalScrollBar()->setValue(0);
}

void ProgressWindow::SetProgress(int percent) { bar_->setValue(percent); }

void ProgressWindow::SetModuleLine(const std::string& text) { module_line_->setText(ToQt(text)); }

void ProgressWindow::SetFileLine(const std::string& text) { file_line_->setText(ToQt(text)); }

void ProgressWindow::ShowButtons(loader::RunButtons buttons) {
  bool ok = buttons == loader::RunButtons::OkOnly;
  ok_->setVisible(ok);
  cancel_->setVisible(!ok);
  if (ok) {
    ok_->setDefault(true);
    ok_->setFocus();
  }
}

void ProgressWindow::ReportError(const std::string& text) {
  ShowErrorBox(parentWidget() ? parentWidget() : this, text);
}

bool ProgressWindow::AskCommit(loader::CommitCase which) {
  // Cancel was pressed before the run got here: that is the answer. Asking
  // anyway would let the update's countdown erase the flash of a module the
  // operator meant to leave alone.
  if (cancel_flag_) return false;
  CommitDialog dialog(this, which);
  return dialog.exec() == QDialog::Accepted;
}

bool ProgressWindow::AskCpldWarning(const std::string& usercode) {
  if (cancel_flag_) return false;
  return AskCpldWarningBox(parentWidget() ? parentWidget() : this, usercode);
}

void ProgressWindow::CancelClicked() {
  cancel_flag_ = true;
  log_text_ = "Cancelling...";
  log_->setPlainText(LogToQt(log_text_));
  if (running_) {
    // The run stops after its current record; the window closes then, with
    // result 0, so no second run can start on a port this one still holds.
    close_when_done_ = true;
    cancel_->setEnabled(false);
    return;
  }
  done(result_);
}

void ProgressWindow::OkClicked() {
  if (running_) return;
  done(result_);
}

void ProgressWindow::reject() { CancelClicked(); }

}  // namespace veldt
