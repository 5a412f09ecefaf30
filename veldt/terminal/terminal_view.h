// A run in a terminal: the log lines in the order they come on standard
// output, a progress line that redraws itself when standard output is a
// terminal, error boxes on standard error and the questions asked on the
// terminal. Used when there is no display.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "common/loader/loader_view.h"

namespace veldt {

// Where the terminal view reads answers from: a line typed within
// timeout_ms (negative: wait as long as it takes). Returns false on end of
// input, when the time ran out, or when a signal (Ctrl-C) interrupted it.
class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  virtual bool ReadLine(std::string* line, int timeout_ms) = 0;
};

// Reads standard input.
class StdinAnswers : public AnswerSource {
 public:
  bool ReadLine(std::string* line, int timeout_ms) override;
};

class TerminalView : public loader::LoaderView {
 public:
  // out and err: where the log and the errors go; interactive: whether out
  // is a terminal that may redraw a progress line.
  TerminalView(std::FILE* out, std::FILE* err, bool interactive, AnswerSource& answers);
  ~TerminalView() override;

  void LogMessage(const std::string& text, bool replace_top) override;
  void SetProgress(int percent) override;
  // The log already says "Connected module is type ..."; the window's
  // module line would only repeat it here.
  void SetModuleLine(const std::string&) override {}
  void SetFileLine(const std::string& text) override;
  void SetTitle(const std::string&) override {}
  void ShowButtons(loader::RunButtons) override {}
  void ReportError(const std::string& text) override;
  bool AskCommit(loader::CommitCase which) override;
  bool AskCpldWarning(const std::string& usercode) override;
  void CpldCompleted() override { cpld_completed_ = true; }

  // The run's cancel flag (Ctrl-C). Once it is set every question is
  // answered No: an operator who asked to stop must not have the flash
  // erased by a default answer or the update's countdown.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  // Whether the stream reported that it ended with the CPLD programmed.
  bool CpldUpdateCompleted() const { return cpld_completed_; }

  // Ends the progress line so that what follows starts on a fresh line.
  void Finish();

 private:
  void PrintLine(const std::string& line);
  void DrawStatus();
  void ClearStatus();
  bool Ask(const std::string& question, bool default_answer, int timeout_ms);

  std::FILE* out_;
  std::FILE* err_;
  bool interactive_;
  AnswerSource& answers_;
  std::string status_text_;  // the latest replacing message
  int percent_ = -1;
  bool status_shown_ = false;
  bool cpld_completed_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
};

// Removes the line breaks a message carries for the window's log: leading
// and trailing "\r" and "\n", and turns inner ones into blanks.
std::string OneLine(const std::string& text);

}  // namespace veldt
