#include "vantsw/tools/terminal_tty.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "vantsw/tools/terminal_keys.h"
#include "vantsw/ui/console.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sequence that has not gone on for this long was typed by hand: a lone
// Esc, or Esc and a key. Terminals send a whole sequence at once.
constexpr int kSequencePauseMs = 30;

class TtyTerminalIo : public TerminalIo {
 public:
  explicit TtyTerminalIo(Console* console) : console_(console) {}
  ~TtyTerminalIo() override { LeavePlain(); }

  void EnterPlain() override {
    if (plain_) return;
    if (console_) console_->Suspend();
    // The console gives these modes back on Resume, on Close and when a
    // signal ends the program.
    if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
      struct termios raw = saved_;
      raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
      raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      // Output keeps its processing: the terminal handles line ends.
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      haveSaved_ = true;
    }
    plain_ = true;
    WriteText("\x1b[?25h");
    Clear();
  }

  void LeavePlain() override {
    if (!plain_) return;
    std::fflush(stdout);
    if (haveSaved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    haveSaved_ = false;
    plain_ = false;
    if (console_) console_->Resume();
  }

  void Clear() override {
    WriteText("\x1b[H\x1b[2J");
    Flush();
  }

  void Write(const char* bytes, size_t n) override { std::fwrite(bytes, 1, n, stdout); }
  void Flush() override { std::fflush(stdout); }

  int PollKey() override {
    Fill(0);
    if (keys_.empty() && gone_) return PrefixedKey(kScanCtrlEnd);
    return Take();
  }

  int WaitKey() override {
    for (;;) {
      const int key = PollKey();
      if (key != kNoTerminalKey) return key;
      Fill(decoder_.Pending() ? kSequencePauseMs : -1);
    }
  }

 private:
  void WriteText(const char* text) {
    for (; *text; ++text) std::fputc(*text, stdout);
  }

  int Take() {
    if (keys_.empty()) return kNoTerminalKey;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // Reads what the terminal has sent, waiting up to wait_ms (-1: until
  // something comes), and decodes it.
  void Fill(int wait_ms) {
    if (gone_) return;
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, wait_ms);
    std::vector<int> keys;
    if (r > 0 && (p.revents & POLLIN)) {
      unsigned char buffer[64];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buffer[i], &keys);
        lastByte_ = Clock::now();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        gone_ = true;
      }
    } else if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      gone_ = true;
    }
    if (decoder_.Pending() &&
        (gone_ || Clock::now() - lastByte_ >= std::chrono::milliseconds(kSequencePauseMs)))
      decoder_.Timeout(&keys);
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }

  Console* console_;
  struct termios saved_ {};
  bool haveSaved_ = false;
  bool plain_ = false;
  bool gone_ = false;
  TerminalKeyDecoder decoder_;
  std::deque<int> keys_;
  Clock::time_point lastByte_ = Clock::now();
};

}  // namespace

std::unique_ptr<TerminalIo> MakeTtyTerminalIo(Console* console) {
  return std::make_unique<TtyTerminalIo>(console);
}
