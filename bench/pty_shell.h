#pragma once
// The whole vantsw shell on the real ncurses console, in a child process
// whose terminal is a pseudo-terminal (80 x 25, TERM=xterm-256color, UTF-8),
// so that a benchmark can count the bytes a terminal receives for each key.
//
// The child tells the parent, through a pipe, each time it is about to block
// for a key: by then everything it drew for the previous key has been
// written, so the bytes up to that note belong to that key, and no pause has
// to be guessed.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <vector>

#include "vantsw/ui/console.h"
#include "vantsw/ui/ncurses_console.h"

namespace pty_shell {

// Passes everything to the real console and writes 'W' to `notes` before a
// read that will block.
class ReportingConsole : public Console {
 public:
  ReportingConsole(std::unique_ptr<Console> inner, int notes) : inner_(std::move(inner)), notes_(notes) {}
  int Open(std::string* why) override { return inner_->Open(why); }
  void Close() override { inner_->Close(); }
  void Write(int r, int c, const char* t, int n, int a) override { inner_->Write(r, c, t, n, a); }
  void Fill(int r, int c, int n, char ch, int a) override { inner_->Fill(r, c, n, ch, a); }
  void MoveCursor(int r, int c) override { inner_->MoveCursor(r, c); }
  void SetCursorVisible(bool v, bool b) override { inner_->SetCursorVisible(v, b); }
  void Beep() override { inner_->Beep(); }
  void Flush() override { inner_->Flush(); }
  int KeyWaiting() override {
    keyReady_ = inner_->KeyWaiting() != 0;
    return keyReady_ ? 1 : 0;
  }
  int ReadInput() override {
    if (!keyReady_ && write(notes_, "W", 1) != 1) _exit(3);
    keyReady_ = false;
    return inner_->ReadInput();
  }

 private:
  std::unique_ptr<Console> inner_;
  int notes_;
  bool keyReady_ = false;
};

class PtyShell {
 public:
  // Runs `body(console)` in a child in folder `dir`; body returns the exit
  // status. Check Started() before sending keys.
  PtyShell(const std::string& dir, const std::function<int(Console*)>& body) {
    int notes[2];
    if (pipe(notes) != 0) return;
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      close(notes[0]);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      if (chdir(dir.c_str()) != 0) _exit(2);
      ReportingConsole console(MakeNcursesConsole(), notes[1]);
      _exit(body(&console));
    }
    close(notes[1]);
    notes_ = notes[0];
    if (pid_ < 0) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    started_ = WaitForKeyRead() >= 0;
  }
  ~PtyShell() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (notes_ >= 0) close(notes_);
  }

  bool Started() const { return started_; }
  // Bytes of the start-up screen, up to the first key wait.
  long StartBytes() const { return startBytes_; }

  // Types `bytes` (one key) and returns the bytes the terminal received
  // until the program waited for the next key; -1 when it never did.
  long Key(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    return WaitForKeyRead();
  }
  // Types `bytes` without waiting for anything (a screen that polls for
  // keys never blocks, so no note comes).
  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) started_ = false;
  }
  // Bytes received in the next `ms` milliseconds.
  long Idle(int ms) {
    received_.clear();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) > 0) Drain();
    }
    return static_cast<long>(received_.size());
  }
  const std::string& LastBytes() const { return received_; }

 private:
  long WaitForKeyRead() {
    received_.clear();
    for (;;) {
      struct pollfd p[2] = {{master_, POLLIN, 0}, {notes_, POLLIN, 0}};
      if (poll(p, 2, 20000) <= 0) return -1;
      if (p[0].revents & POLLIN) Drain();
      if (p[1].revents & (POLLIN | POLLHUP)) {
        char note;
        if (read(notes_, &note, 1) != 1) return -1;
        break;
      }
      if (p[0].revents & (POLLHUP | POLLERR)) return -1;
    }
    // Written before the note; a read of the pty pushes what the kernel
    // still holds for it.
    Drain();
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) Drain();
    if (startBytes_ < 0) startBytes_ = static_cast<long>(received_.size());
    return static_cast<long>(received_.size());
  }
  void Drain() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) received_.append(buffer, static_cast<size_t>(n));
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int notes_ = -1;
  bool started_ = false;
  long startBytes_ = -1;
  std::string received_;
};

}  // namespace pty_shell
