#include "vantsw/ui/terminal_guard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {
std::atomic<void (*)()> g_restore{nullptr};
std::atomic<void (*)()> g_ports{nullptr};
bool g_atexitDone = false;
bool g_installed = false;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void RestoreOnce() {
  void (*restore)() = g_restore.exchange(nullptr);
  if (restore) restore();
  if (void (*ports)() = g_ports.load()) ports();
}

void OnSignal(int sig) {
  RestoreOnce();
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's crash report), so the exit status and reports stay honest.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  std::raise(sig);
}

void InstallHandlers() {
  if (!g_atexitDone) {
    std::atexit(RestoreOnce);
    g_atexitDone = true;
  }
  if (g_installed) return;
  g_installed = true;
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &sa, &g_previous[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &g_previous[i], nullptr);
  }
}
}  // namespace

void ArmTerminalGuard(void (*restore)()) {
  g_restore = restore;
  InstallHandlers();
}

void DisarmTerminalGuard() {
  g_restore = nullptr;
  if (g_ports.load() || !g_installed) return;  // the ports stay guarded
  g_installed = false;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &g_previous[i], nullptr);
}

void SetPortGuard(void (*restore)()) {
  g_ports = restore;
  InstallHandlers();
}
