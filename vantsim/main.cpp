// vantsim: a VANT module on the far end of a (pseudo) serial line.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "vantsim/echo/echo_engine.h"
#include "vantsim/sim_options.h"
#include "vantsim/simulator.h"
#include "vant_version.h"

#if __has_include("vantsim/loader/loader_main.h")
#include "vantsim/loader/loader_main.h"
// Defined only when the loader header is there at build time; without it "--loader" gets an error
// and exit code 2.
#define VANTSIM_HAS_LOADER 1
#endif

namespace {

// Points at the simulator only while Serve runs, so a signal before or after that does nothing.
vantsim::Simulator* g_running = nullptr;

void OnSignal(int) {
  if (g_running) g_running->RequestStop();
}

}  // namespace

int main(int argc, char** argv) {
  // Mode words count only as argv[1], and each mode gets the whole argv to parse on its own.
  if (argc > 1 && std::strcmp(argv[1], "--loader") == 0) {
#ifdef VANTSIM_HAS_LOADER
    return vantsim::LoaderMain(argc, argv);
#else
    std::fprintf(stderr, "vantsim: the serial loader mode is not built in this version\n");
    return 2;
#endif
  }

  if (argc > 1 && std::strcmp(argv[1], "--echo") == 0) return vantsim::EchoMain(argc, argv);

  vantsim::SimOptions options;
  std::string error;
  if (!vantsim::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vantsim: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(vantsim::UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vantsim %s\n", VANT_VERSION);
    return 0;
  }

  vantsim::Simulator sim(options);
  if (!sim.Open(&error)) {
    std::fprintf(stderr, "vantsim: %s\n", error.c_str());
    return 1;
  }
  // The device path is the first line of output: scripts read it to find
  // the module.
  std::printf("%s\n", sim.DevicePath().c_str());
  std::fflush(stdout);

  g_running = &sim;
  // sa_flags stays zero, so SA_RESTART is not set and blocking calls interrupted by these signals
  // return EINTR.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // With SIGPIPE ignored, a write to a peer that has gone away fails with EPIPE instead of ending
  // the process.
  std::signal(SIGPIPE, SIG_IGN);

  const int rc = sim.Serve();
  // Cleared before sim is destroyed, so a late signal cannot reach it.
  g_running = nullptr;
  if (rc != 0) {
    std::fprintf(stderr, "vantsim: the line failed\n");
    return 1;
  }
  return 0;
}
