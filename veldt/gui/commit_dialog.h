// "Commit Firmware?": the question before erasing, with a countdown that
// answers OK by itself when the file is an update.
#pragma once

#include <QDialog>

#include "common/loader/loader_view.h"

class QProgressBar;
class QTimer;

namespace veldt {

class CommitDialog : public QDialog {
  Q_OBJECT
 public:
  // step_ms: how often the bar goes down by one (tests shorten it).
  CommitDialog(QWidget* parent, loader::CommitCase which,
               int step_ms = loader::kCommitCountdownStepMs);
  int Count() const { return count_; }

 private:
  void Tick();
  QProgressBar* bar_ = nullptr;
  QTimer* timer_ = nullptr;
  int count_ = loader::kCommitCountdownStart;
};

}  // namespace veldt
