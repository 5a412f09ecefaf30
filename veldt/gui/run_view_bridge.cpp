/*
 * Carries each LoaderView call from the worker thread to the progress window by posting a lambda
 * to the window's thread with QMetaObject::invokeMethod. Display calls use queued delivery and
 * return at once. ReportError and the two questions use blocking delivery, so the worker waits
 * until the window has run them, and each answer comes back through a local that the lambda
 * writes.
 */
#include "veldt/gui/run_view_bridge.h"

#include <QMetaObject>

#include "veldt/gui/progress_window.h"
#include "veldt/gui/qt_text.h"

namespace veldt {

// The window outlives the worker (it joins it before it goes), so the
// pointer stays valid for every call made from the run.

void RunViewBridge::LogMessage(const std::string& text, bool replace_top) {
  // The lambda captures text by value, so the worker's string may change or go away once this
  // returns. Queued calls to one window run in the order they were posted, so log lines keep the
  // run's order.
  QMetaObject::invokeMethod(
      window_, [w = window_, text, replace_top] { w->AppendLog(text, replace_top); },
      Qt::QueuedConnection);
}

void RunViewBridge::SetProgress(int percent) {
  QMetaObject::invokeMethod(
      window_, [w = window_, percent] { w->SetProgress(percent); }, Qt::QueuedConnection);
}

void RunViewBridge::SetModuleLine(const std::string& text) {
  QMetaObject::invokeMethod(
      window_, [w = window_, text] { w->SetModuleLine(text); }, Qt::QueuedConnection);
}

void RunViewBridge::SetFileLine(const std::string& text) {
  QMetaObject::invokeMethod(
      window_, [w = window_, text] { w->SetFileLine(text); }, Qt::QueuedConnection);
}

// This call goes straight to a QDialog member, and ToQt turns the core's line ends into newlines
// first.
void RunViewBridge::SetTitle(const std::string& text) {
  QMetaObject::invokeMethod(
      window_, [w = window_, text] { w->setWindowTitle(ToQt(text)); }, Qt::QueuedConnection);
}

void RunViewBridge::ShowButtons(loader::RunButtons buttons) {
  QMetaObject::invokeMethod(
      window_, [w = window_, buttons] { w->ShowButtons(buttons); }, Qt::QueuedConnection);
}

void RunViewBridge::ReportError(const std::string& text) {
  QMetaObject::invokeMethod(
      window_, [w = window_, text] { w->ReportError(text); }, Qt::BlockingQueuedConnection);
}

bool RunViewBridge::AskCommit(loader::CommitCase which) {
  bool answer = false;
  // answer can be captured by reference because blocking delivery keeps this frame alive until the
  // lambda has run. For that reason this must be called from a thread other than the window's.
  QMetaObject::invokeMethod(
      window_, [w = window_, which, &answer] { answer = w->AskCommit(which); },
      Qt::BlockingQueuedConnection);
  return answer;
}

bool RunViewBridge::AskCpldWarning(const std::string& usercode) {
  bool answer = false;
  QMetaObject::invokeMethod(
      window_, [w = window_, usercode, &answer] { answer = w->AskCpldWarning(usercode); },
      Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace veldt
