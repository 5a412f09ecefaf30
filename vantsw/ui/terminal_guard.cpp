#include "vantsw/ui/terminal_guard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {
std::atomic<void (*)()> g_restore{nullptr};
bool g_atexitDone = false;
bool g_handlersInstalled = false;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

// A slot is free (0), being filled (1) or holds a restore (2). Plain
// atomics, so that a signal handler may walk the table at any moment.
struct Slot {
  std::atomic<int> state{0};
  std::atomic<void (*)(void*)> restore{nullptr};
  std::atomic<void*> context{nullptr};
};
Slot g_slots[kExitRestoreSlots];

void RestoreOnce() {
  void (*restore)() = g_restore.exchange(nullptr);
  if (restore) restore();
}

void OnExit() {
  RestoreOnce();
  RunExitRestores();
}

void OnSignal(int sig) {
  OnExit();
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's crash report), so the exit status and reports stay honest.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  std::raise(sig);
}

void InstallHandlers() {
  if (!g_atexitDone) {
    std::atexit(OnExit);
    g_atexitDone = true;
  }
  if (g_handlersInstalled) return;
  g_handlersInstalled = true;
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &sa, &g_previous[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &g_previous[i], nullptr);
  }
}

void UninstallHandlers() {
  if (!g_handlersInstalled) return;
  g_handlersInstalled = false;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool AnyExitRestore() {
  for (const Slot& s : g_slots)
    if (s.state.load() != 0) return true;
  return false;
}
}  // namespace

void ArmTerminalGuard(void (*restore)()) {
  g_restore = restore;
  InstallHandlers();
}

void DisarmTerminalGuard() {
  g_restore = nullptr;
  // Registered ports still need the handlers; otherwise the signals go
  // back to whoever had them.
  if (!AnyExitRestore()) UninstallHandlers();
}

int AddExitRestore(void (*restore)(void* context), void* context) {
  if (!restore) return -1;
  for (int i = 0; i < kExitRestoreSlots; ++i) {
    int expected = 0;
    if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
    g_slots[i].restore.store(restore);
    g_slots[i].context.store(context);
    g_slots[i].state.store(2);
    InstallHandlers();
    return i;
  }
  return -1;
}

void RemoveExitRestore(int id) {
  if (id < 0 || id >= kExitRestoreSlots) return;
  int expected = 2;
  g_slots[id].state.compare_exchange_strong(expected, 0);
}

void RunExitRestores() {
  for (Slot& s : g_slots) {
    int expected = 2;
    // Taken before it runs: a second way out (a crash inside a restore,
    // a signal during exit) never runs it again.
    if (!s.state.compare_exchange_strong(expected, 1)) continue;
    void (*restore)(void*) = s.restore.load();
    void* context = s.context.load();
    if (restore) restore(context);
    s.state.store(0);
  }
}

namespace {
std::atomic<void (*)()> g_ports{nullptr};
std::atomic<int> g_port_slot{-1};
void CallPortGuard(void*) {
  if (void (*ports)() = g_ports.load()) ports();
}
}  // namespace

void SetPortGuard(void (*restore)()) {
  g_ports = restore;
  const int id = g_port_slot.load();
  const bool held = id >= 0 && g_slots[id].state.load() == 2 && g_slots[id].restore.load() == CallPortGuard;
  if (!held) g_port_slot = AddExitRestore(CallPortGuard, nullptr);
}
