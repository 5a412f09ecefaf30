#include "vantsw/ui/terminal_guard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {
std::atomic<void (*)()> g_restore{nullptr};
bool g_atexitDone = false;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void RestoreOnce() {
  void (*restore)() = g_restore.exchange(nullptr);
  if (restore) restore();
}

void OnSignal(int sig) {
  RestoreOnce();
  // Let the signal do what it would have done, so the exit status and any
  // core dump stay honest.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
}  // namespace

void ArmTerminalGuard(void (*restore)()) {
  g_restore = restore;
  if (!g_atexitDone) {
    std::atexit(RestoreOnce);
    g_atexitDone = true;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &sa, &g_previous[i]);
}

void DisarmTerminalGuard() {
  g_restore = nullptr;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &g_previous[i], nullptr);
}
