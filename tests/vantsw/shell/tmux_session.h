#pragma once
// A detached tmux session (80 x 25 unless told) on a private server socket, for tests
// that run our programs in a real terminal and read the screen back.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

class TmuxSession {
 public:
  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Quotes s for /bin/sh.
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  explicit TmuxSession(const std::string& shellCommand, int width = 80, int height = 25) {
    static int serial = 0;
    socket_ = "vant-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
         " " + Quote(shellCommand));
  }
  ~TmuxSession() { Tmux("kill-server"); }

  // tmux key names, e.g. "F1", "Escape", "q".
  void Send(const std::string& keys) { Tmux("send-keys " + keys); }

  std::string Capture() { return Tmux("capture-pane -p"); }
  // With colours and character-set shifts as escape sequences.
  std::string CaptureEscapes() { return Tmux("capture-pane -p -e"); }
  // The same with every cell of each line, trailing blanks included.
  std::string CaptureCells() { return Tmux("capture-pane -p -e -N"); }

  // A tmux format about the pane, e.g. "#{cursor_x}".
  std::string Display(const std::string& format) { return Tmux("display-message -p " + Quote(format)); }

  // Polls the screen until `text` shows (or, with present false, is gone).
  bool WaitFor(const std::string& text, bool present = true, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      if ((Capture().find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

 private:
  std::string Tmux(const std::string& args) {
    std::string out;
    const std::string command = "tmux -L " + socket_ + " " + args + " 2>/dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    return out;
  }

  std::string socket_;
};
