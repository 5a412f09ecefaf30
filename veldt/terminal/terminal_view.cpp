/*
 * Shows a loader run on a terminal. Log lines are printed as they come, and on an interactive
 * terminal a status line holding a bar, a percentage and the latest replaceable message is redrawn
 * beneath them using a carriage return and the erase-line escape. Each printed line first clears
 * that status and redraws it afterwards, so the two never mix. Questions read stdin through an
 * AnswerSource, and they answer No without asking once the shared cancel flag is set.
 */
#include "veldt/terminal/terminal_view.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace veldt {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// "\r\n" or a lone "\r" become "\n", for texts that keep several lines.
std::string UnixLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "\r\n" counts as one break: "a\r\nb\rc" becomes "a\nb\nc".
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Example: "\r\nBlock 3\rok\n" loses its outer line ends and becomes "Block 3 ok".
std::string OneLine(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == '\r' || text[b] == '\n')) ++b;
  while (e > b && (text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
  std::string out = text.substr(b, e - b);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Reads one byte at a time so nothing past the newline is taken from stdin. A negative timeout
// waits without limit; otherwise the deadline is fixed once, and each poll gets only the time
// left.
bool StdinAnswers::ReadLine(std::string* line, int timeout_ms) {
  line->clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // Ctrl-C interrupts the wait (poll is never restarted), so that the
    // question can end as the operator asked.
    int r = ::poll(&p, 1, wait);
    // A timeout, or an interrupted or failed poll, returns false and drops any partly typed line.
    if (r <= 0) return false;
    char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // At end of input a last line without a newline still counts, while an empty one means no
    // answer.
    if (n <= 0) return !line->empty();
    // The newline is not stored. A "\r" before it stays in the line, and Ask's Trim removes it.
    if (c == '\n') return true;
    *line += c;
  }
}

TerminalView::TerminalView(std::FILE* out, std::FILE* err, bool interactive,
                           AnswerSource& answers)
    : out_(out), err_(err), interactive_(interactive), answers_(answers) {}

TerminalView::~TerminalView() { Finish(); }

void TerminalView::ClearStatus() {
  if (status_shown_) {
    // "\r" returns to column 0 and ESC[K erases the rest of the line, so the next output starts on
    // a blank line.
    std::fputs("\r\033[K", out_);
    status_shown_ = false;
  }
}

void TerminalView::DrawStatus() {
  // There is nothing to draw on a pipe, or before any percentage or status text has arrived.
  if (!interactive_ || (percent_ < 0 && status_text_.empty())) return;
  constexpr int kWidth = 20;
  int p = percent_ < 0 ? 0 : percent_ > 100 ? 100 : percent_;
  // Example: 37% fills 37*20/100 = 7 of the 20 cells with '#'. The clamp above keeps filled within
  // 0..20.
  int filled = p * kWidth / 100;
  std::string bar(static_cast<size_t>(kWidth + 2), '-');
  bar.front() = '[';
  bar.back() = ']';
  bar.replace(1, static_cast<size_t>(filled), static_cast<size_t>(filled), '#');
  std::fprintf(out_, "\r\033[K%s %3d%%  %s", bar.c_str(), p, status_text_.c_str());
  std::fflush(out_);
  status_shown_ = true;
}

void TerminalView::PrintLine(const std::string& line) {
  ClearStatus();
  std::fprintf(out_, "%s\n", line.c_str());
  DrawStatus();
  std::fflush(out_);
}

void TerminalView::LogMessage(const std::string& text, bool replace_top) {
  std::string line = OneLine(text);
  // Replaceable messages overwrite one another in the status instead of stacking up as lines.
  if (replace_top) {
    status_text_ = line;
    if (interactive_)
      DrawStatus();
    else if (percent_ == 100)
      PrintLine(line);  // a pipe gets each block's last progress line only
    return;
  }
  // Empty plain messages print nothing.
  if (line.empty()) return;
  PrintLine(line);
}

void TerminalView::SetProgress(int percent) {
  percent_ = percent;
  DrawStatus();
}

void TerminalView::SetFileLine(const std::string& text) { PrintLine(OneLine(text)); }

void TerminalView::ReportError(const std::string& text) {
  ClearStatus();
  std::fflush(out_);
  // out_ is flushed and the status cleared first, so the error appears below what was already
  // written when both streams share a terminal.
  std::fprintf(err_, "%s: %s\n", loader::kErrorTitle, Trim(UnixLines(text)).c_str());
  std::fflush(err_);
  DrawStatus();
}

bool TerminalView::Ask(const std::string& question, bool default_answer, int timeout_ms) {
  // cancel_ may be null, and then questions are never skipped for cancelling.
  auto cancelled = [this] { return cancel_ && cancel_->load(); };
  if (cancelled()) return false;
  ClearStatus();
  for (;;) {
    std::fprintf(out_, "%s ", question.c_str());
    std::fflush(out_);
    std::string answer;
    bool got = answers_.ReadLine(&answer, timeout_ms);
    // Cancel is checked before the answer, so a Ctrl-C that broke the wait gives No whatever was
    // typed.
    if (cancelled()) {
      std::fprintf(out_, "\n");
      DrawStatus();
      return false;
    }
    if (!got) {
      std::fprintf(out_, "\n");
      DrawStatus();
      return default_answer;
    }
    std::string a = Trim(answer);
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool yes = a == "y" || a == "yes" || a == "o" || a == "ok";
    bool no = a == "n" || a == "no" || a == "c" || a == "cancel";
    // An unrecognised answer repeats the question, and an empty line takes the default.
    if (a.empty() || yes || no) {
      DrawStatus();
      return a.empty() ? default_answer : yes;
    }
  }
}

bool TerminalView::AskCommit(loader::CommitCase which) {
  std::string text = Trim(UnixLines(loader::CommitText(which)));
  if (which == loader::CommitCase::Update) {
    // The timeout is the countdown's steps plus one, times the step length in milliseconds.
    // seconds is the same span in whole seconds, rounded down.
    int seconds = (loader::kCommitCountdownStart + 1) * loader::kCommitCountdownStepMs / 1000;
    return Ask(std::string(loader::kCommitTitle) + "\n" + text +
                   " [Y/n] (yes by itself in " + std::to_string(seconds) + " s)",
               true, (loader::kCommitCountdownStart + 1) * loader::kCommitCountdownStepMs);
  }
  return Ask(std::string(loader::kCommitTitle) + "\n" + text + " [y/N]", false, -1);
}

bool TerminalView::AskCpldWarning(const std::string& usercode) {
  // Only the first %s is replaced, with the usercode as given. The format never reaches printf, so
  // any other % stays literal.
  std::string text = UnixLines(loader::kCpldWarningFormat);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, usercode);
  return Ask(std::string(loader::kCpldWarningTitle) + "\n" + Trim(text) + " [y/N]", false, -1);
}

void TerminalView::Finish() {
  // Called by RunInTerminal and again by the destructor; clearing status_shown_ makes the second
  // call print nothing.
  if (status_shown_) {
    std::fputs("\n", out_);
    status_shown_ = false;
    std::fflush(out_);
  }
}

}  // namespace veldt
