// The progress window of a run: module line, file line, log (newest on
// top), progress bar, OK and Cancel. The run itself works on a worker
// thread and reaches this window only through the LoaderView bridge, which
// hands every call to the GUI thread.
#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "common/loader/loader_view.h"
#include "common/loader/run_options.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace veldt {

class ProgressWindow : public QDialog {
  Q_OBJECT
 public:
  ProgressWindow(QWidget* parent, const loader::RunOptions& options);
  ~ProgressWindow() override;

  // Opens the window, runs the file on a worker thread and returns the
  // window's result: 1 for a programmed and verified firmware image, else 0.
  int RunModal();

  // What the bridge calls on the GUI thread.
  void AppendLog(const std::string& text, bool replace_top);
  void SetProgress(int percent);
  void SetModuleLine(const std::string& text);
  void SetFileLine(const std::string& text);
  void ShowButtons(loader::RunButtons buttons);
  void ReportError(const std::string& text);
  // Both answer No without asking once Cancel has been pressed.
  bool AskCommit(loader::CommitCase which);
  bool AskCpldWarning(const std::string& usercode);

  const std::string& LogText() const { return log_text_; }
  bool Running() const { return running_; }

  // Esc and the window's close box act as the Cancel button.
  void reject() override;

 private:
  void StartRun();
  void RunEnded(int result);
  void CancelClicked();
  void OkClicked();

  loader::RunOptions options_;
  QLabel* module_line_ = nullptr;
  QLabel* file_line_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;

  std::string log_text_;
  std::atomic<bool> cancel_flag_{false};
  std::unique_ptr<loader::LoaderView> bridge_;
  std::thread worker_;
  bool running_ = false;
  bool close_when_done_ = false;
  int result_ = 0;
};

}  // namespace veldt
