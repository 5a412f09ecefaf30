// What a download run or CPLD update shows, and the questions it asks.
//
// The run (RunFile, RunDownload, UpdateCpld) works on a worker thread and
// calls these functions from that thread. A Qt window implements them by
// handing each call to the GUI thread (a blocking queued call for the
// questions and error boxes), so a question blocks the worker until the
// operator has answered it. A terminal front end implements them directly.
// None of them may call back into the run.
#pragma once

#include <string>

namespace loader {

// The three cases of the "Commit Firmware?" question.
enum class CommitCase { Older, Identical, Update };

// The question's title and texts; the Update case counts a bar down from
// kCommitCountdownStart by one every kCommitCountdownStepMs and answers OK
// by itself when the count goes below 0 (about ten seconds).
inline constexpr const char* kCommitTitle = "Commit Firmware?";
const char* CommitText(CommitCase c);
inline constexpr int kCommitCountdownStart = 100;
inline constexpr int kCommitCountdownStepMs = 100;

// The CPLD warning box: title, and the text with %s for the usercode.
inline constexpr const char* kCpldWarningTitle = "Veldt CPLD Warning";
inline constexpr const char* kCpldWarningFormat =
    "The module already has Usercode %s loaded in this CPLD.\r\n"
    "Are you sure you would like to continue?";

// Title of every error box.
inline constexpr const char* kErrorTitle = "VELDT Error";

// Which buttons of the progress window are visible.
enum class RunButtons {
  CancelOnly,  // while the run works
  OkOnly,      // when the run has ended
};

class LoaderView {
 public:
  virtual ~LoaderView() = default;

  // A message for the progress log, newest on top. When replace_top is set
  // it takes the place of the current top line (write progress, message
  // counter); a message that begins with "\r\n" leaves an empty top line
  // for the next replacing message. ApplyLogMessage (progress_log.h) turns
  // this into the log's text the way the window shows it.
  virtual void LogMessage(const std::string& text, bool replace_top) = 0;

  // Progress bar of the current block or file, 0..100.
  virtual void SetProgress(int percent) = 0;

  // The module line at the top ("Connected module is ...").
  virtual void SetModuleLine(const std::string& text) = 0;

  // The file line ("Downloading %s via %s") and the window title
  // ("<file name> - Downloading Firmware"), set once when the run opens.
  virtual void SetFileLine(const std::string& text) = 0;
  virtual void SetTitle(const std::string& text) = 0;

  virtual void ShowButtons(RunButtons buttons) = 0;

  // A stopping error in a box titled kErrorTitle with an OK button. Blocks
  // until acknowledged.
  virtual void ReportError(const std::string& text) = 0;

  // "Commit Firmware?" with CommitText(c) and, for CommitCase::Update, the
  // countdown. True for OK (or the countdown running out), false for Cancel.
  virtual bool AskCommit(CommitCase c) = 0;

  // The CPLD warning (kCpldWarningFormat with the usercode text), warning
  // icon, Yes and No. True only for Yes.
  virtual bool AskCpldWarning(const std::string& usercode) = 0;

  // The CPLD stream was played to its end. The run's result stays 0 for a
  // CPLD update, so a caller that must tell success from failure (a batch
  // run's exit code) learns it here.
  virtual void CpldCompleted() {}
};

// A view that shows nothing and answers every question with No; the Query
// button uses it, since the log is only kept while a run is open.
class SilentView : public LoaderView {
 public:
  void LogMessage(const std::string&, bool) override {}
  void SetProgress(int) override {}
  void SetModuleLine(const std::string&) override {}
  void SetFileLine(const std::string&) override {}
  void SetTitle(const std::string&) override {}
  void ShowButtons(RunButtons) override {}
  void ReportError(const std::string&) override {}
  bool AskCommit(CommitCase) override { return false; }
  bool AskCpldWarning(const std::string&) override { return false; }
};

}  // namespace loader
