// LoaderView for a run on a worker thread: every call is carried out by the
// progress window on the GUI thread. Display calls are queued and return at
// once; error boxes and questions block the worker until the operator has
// answered, so the run's order of steps stays as on a single thread.
#pragma once

#include <QPointer>

#include "common/loader/loader_view.h"

namespace veldt {

class ProgressWindow;

class RunViewBridge : public loader::LoaderView {
 public:
  explicit RunViewBridge(ProgressWindow* window) : window_(window) {}

  void LogMessage(const std::string& text, bool replace_top) override;
  void SetProgress(int percent) override;
  void SetModuleLine(const std::string& text) override;
  void SetFileLine(const std::string& text) override;
  void SetTitle(const std::string& text) override;
  void ShowButtons(loader::RunButtons buttons) override;
  void ReportError(const std::string& text) override;
  bool AskCommit(loader::CommitCase which) override;
  bool AskCpldWarning(const std::string& usercode) override;

 private:
  ProgressWindow* window_;
};

}  // namespace veldt
