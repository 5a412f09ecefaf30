#include "veldt/terminal/terminal_run.h"

#include <csignal>

#include <atomic>

#include "common/loader/run.h"

namespace veldt {

namespace {

// The one cancel flag a signal handler may reach; only one terminal run
// exists per process.
std::atomic<bool> g_cancel{false};

extern "C" void OnInterrupt(int) {
  g_cancel = true;
  // A second Ctrl-C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

bool RunInTerminal(const loader::RunOptions& options, TerminalView& view) {
  g_cancel = false;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = OnInterrupt;
  // Output to the terminal must not fail half-written because of Ctrl-C.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous);

  view.SetCancelFlag(&g_cancel);
  int result = loader::RunFile(options, view, &g_cancel);
  view.SetCancelFlag(nullptr);

  sigaction(SIGINT, &previous, nullptr);
  if (g_cancel && result != 1) view.LogMessage("Cancelled.", false);
  view.Finish();
  return result == 1 || view.CpldUpdateCompleted();
}

}  // namespace veldt
