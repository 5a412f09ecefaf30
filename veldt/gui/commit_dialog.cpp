#include "veldt/gui/commit_dialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "veldt/gui/qt_text.h"

namespace veldt {

CommitDialog::CommitDialog(QWidget* parent, loader::CommitCase which, int step_ms)
    : QDialog(parent) {
  setWindowTitle(loader::kCommitTitle);
  setModal(true);
  auto* text = new QPlainTextEdit(this);
  text->setObjectName("commitText");
  text->setReadOnly(true);
  text->setPlainText(ToQt(loader::CommitText(which)));
  bar_ = new QProgressBar(this);
  bar_->setObjectName("commitCountdown");
  bar_->setRange(0, loader::kCommitCountdownStart);
  bar_->setValue(count_);
  bar_->setTextVisible(false);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("cancel");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(bar_);
  layout->addLayout(buttons);

  if (which == loader::CommitCase::Update) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CommitDialog::Tick);
    timer_->start(step_ms);
  } else {
    bar_->hide();
  }
}

void CommitDialog::Tick() {
  --count_;
  if (count_ < 0) {
    timer_->stop();
    accept();
    return;
  }
  bar_->setValue(count_);
}

}  // namespace veldt
