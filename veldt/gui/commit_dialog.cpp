/*
 * Builds the modal commit question: a read-only box sized to the question's lines, a countdown
 * bar, and OK and Cancel. For an update, a timer lowers the bar by one every step_ms. Once the
 * count drops below zero, the dialog accepts itself, just as OK would. For any other case the bar
 * is hidden and no timer is made, so only the buttons can answer.
 */
#include "veldt/gui/commit_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "veldt/gui/qt_text.h"

namespace veldt {

namespace {
// The question is three short lines: the box shows them whole, unwrapped,
// without the default box's empty half.
void FitToText(QPlainTextEdit* text) {
  // Measuring before polishing would use the default font and frame and size the box wrong.
  text->ensurePolished();  // the style's frame and font are known only then
  QFontMetrics fm(text->font());
  QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
  int width = 0;
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  // The document margin and the frame lie on both sides, hence the factor 2.
  int margin = 2 * (static_cast<int>(text->document()->documentMargin()) + text->frameWidth());
  int scroll_bar = text->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
  // The scroll bar's width and two average characters are added so the longest line stays
  // unwrapped even if a scroll bar appears.
  text->setMinimumWidth(width + margin + scroll_bar + fm.averageCharWidth() * 2);
  // One line spacing per line, plus the margins and half a line of slack; for example, 3 lines at
  // 16 px spacing with a 6 px margin give 48 + 6 + 8 = 62 px.
  text->setFixedHeight(static_cast<int>(lines.size()) * fm.lineSpacing() + margin +
                       fm.lineSpacing() / 2);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
}  // namespace

CommitDialog::CommitDialog(QWidget* parent, loader::CommitCase which, int step_ms)
    : QDialog(parent) {
  setWindowTitle(loader::kCommitTitle);
  setModal(true);
  auto* text = new QPlainTextEdit(this);
  text->setObjectName("commitText");
  text->setReadOnly(true);
  text->setPlainText(ToQt(loader::CommitText(which)));
  FitToText(text);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("commitCountdown");
  bar_->setRange(0, loader::kCommitCountdownStart);
  // count_ starts at the range's top, so the bar starts full.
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

  // Only an update counts down; timer_ stays null otherwise, and Tick is never connected.
  if (which == loader::CommitCase::Update) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CommitDialog::Tick);
    timer_->start(step_ms);
  } else {
    bar_->hide();
  }
}

void CommitDialog::Tick() {
  // Starting from N, the bar shows N-1 down to 0 on the first N ticks, and tick N+1 accepts.
  --count_;
  if (count_ < 0) {
    // Stopped before accept so that no further tick runs against a closed dialog.
    timer_->stop();
    accept();
    return;
  }
  bar_->setValue(count_);
}

}  // namespace veldt
