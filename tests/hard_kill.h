// Killing a process with SIGKILL while it saves a file, again and again:
// whatever moment the kill comes, the file must be the old one or the new
// one, never missing, empty or a mix.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace hard_kill {

// How many kills a test makes: VANT_HARD_KILLS, else a number small enough
// for every test run.
inline int Rounds(int fallback = 100) {
  const char* v = std::getenv("VANT_HARD_KILLS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

inline std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs save(0), save(1), save(0), ... in a child process until it is
// killed, `rounds` times; after each kill check() looks at the file. The
// kill comes after a random pause of up to four saves' time, measured here
// first, counted from the moment the child starts saving, so that kills
// land all over the save rather than before the child got going.
inline void KillWhileSaving(int rounds, const std::function<void(int)>& save,
                            const std::function<void()>& check) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) save(i % 2);
  const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start).count() / 8;
  const unsigned span_us = static_cast<unsigned>(4 * save_us + 1);
  std::mt19937 rng(12345);
  for (int k = 0; k < rounds; ++k) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (unsigned i = 0;; ++i) save(static_cast<int>(i % 2));
    }
    close(ready[1]);
    char c;
    if (read(ready[0], &c, 1) != 1) std::abort();
    close(ready[0]);
    usleep(static_cast<useconds_t>(rng() % span_us));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    check();
  }
}

}  // namespace hard_kill
