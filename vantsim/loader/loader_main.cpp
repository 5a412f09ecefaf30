/*
 * Turns the command line into a LoaderConfig, starts a LoaderLine on a pseudo-terminal with an
 * optional request log, prints the slave device path, then idles until a signal arrives or the
 * line hangs up. Options are read left to right: a repeated value option overwrites the earlier
 * one, while each --fault rule is appended to config.faults in order. A bad option or a missing
 * value returns 2 before anything is opened, and a log that cannot be opened or a line that cannot
 * start returns 1. The signal handler only sets a flag that the main loop checks, so all teardown
 * runs on the main thread.
 */
#include "vantsim/loader/loader_main.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "vantsim/loader/loader_line.h"

namespace vantsim {

namespace {

// Written only by OnSignal and read by the wait loop in LoaderMain; volatile sig_atomic_t makes
// the handler's store a single write the loop will see.
volatile std::sig_atomic_t g_interrupted = 0;
void OnSignal(int) { g_interrupted = 1; }

const char kUsage[] =
    "Usage: vantsim --loader [options]\n"
    "Plays the module's serial loader on a pseudo-terminal and prints the\n"
    "path to open (for example with veldt).\n"
    "\n"
    "  --link PATH        also make PATH a symbolic link to the terminal\n"
    "  --type TEXT        module type answered to :N (default \"VNT IBS MASTER\")\n"
    "  --revision TEXT    firmware revision answered to :R (default \"VNT 01Jan14\")\n"
    "  --usercode TEXT    CPLD usercode answered to :U (default \"VU01\")\n"
    "  --baud RATE        rate the loader starts at (default 19200)\n"
    "  --expect FILE      firmware image that :C checks the flash against\n"
    "  --refuse RATE      refuse :B57600 or :B38400 (repeatable)\n"
    "  --stuck-rate       accept a new rate but keep talking at the old one\n"
    "  --no-x             refuse \"X\" records\n"
    "  --instant, --fast  reply at once instead of at the line's rate\n"
    "  --fault RULE       misbehave: CMD[@N[+]]=KIND[:VALUE], CMD one of\n"
    "                     N R U K E C Q B D X F Z W Y, KIND one of none,\n"
    "                     status:HH, short, lower, garbage, text:TEXT, hangup\n"
    "                     (e.g. E=status:08, X@3=status:10, C=text:0000BEEF)\n"
    "  --log FILE         write one line per request (\"-\" for standard output)\n"
    "  --verbose          also log ignored bytes and faults in the request log\n"
    "  --help             show this text\n";

}  // namespace

int LoaderMain(int argc, char** argv) {
  LoaderConfig config;
  std::string link, log_path;
  bool verbose = false;
  int i = 1;
  // main passes its own argv, so argv[1] is "--loader"; skipping it lets options start at index 2,
  // or at 1 when the word is absent.
  if (i < argc && std::strcmp(argv[i], "--loader") == 0) ++i;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop's ++i lands
    // on the following option; "--link" given last prints "needs a value" and LoaderMain returns
    // 2.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vantsim: %s needs a value\n", arg.c_str());
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--link") {
      if (!value(&link)) return 2;
    } else if (arg == "--type") {
      if (!value(&config.module_type)) return 2;
    } else if (arg == "--revision") {
      if (!value(&config.revision)) return 2;
    } else if (arg == "--usercode") {
      if (!value(&config.usercode)) return 2;
    } else if (arg == "--baud") {
      if (!value(&v)) return 2;
      // atoi gives 0 for text that is not a number, and the check below rejects that along with
      // every rate but the three listed, e.g. "--baud 9600".
      config.start_baud = std::atoi(v.c_str());
      if (config.start_baud != 19200 && config.start_baud != 38400 &&
          config.start_baud != 57600) {
        std::fprintf(stderr, "vantsim: --baud takes 19200, 38400 or 57600\n");
        return 2;
      }
    } else if (arg == "--expect") {
      std::string error;
      if (!value(&v)) return 2;
      // The image is read while options are still being parsed, so an unreadable file ends the
      // program before any pty exists.
      if (!LoadExpectedImage(v, &config.expected, &error)) {
        std::fprintf(stderr, "vantsim: %s\n", error.c_str());
        return 2;
      }
    } else if (arg == "--refuse") {
      if (!value(&v)) return 2;
      if (v == "57600") config.refuse_57600 = true;
      else if (v == "38400") config.refuse_38400 = true;
      else {
        std::fprintf(stderr, "vantsim: --refuse takes 57600 or 38400\n");
        return 2;
      }
    } else if (arg == "--stuck-rate") {
      config.baud_switch_lies = true;
    } else if (arg == "--no-x") {
      config.refuse_x = true;
    } else if (arg == "--instant" || arg == "--fast") {
      config.instant = true;
    } else if (arg == "--fault") {
      LoaderFault fault;
      std::string error;
      if (!value(&v)) return 2;
      if (!ParseLoaderFault(v, &fault, &error)) {
        std::fprintf(stderr, "vantsim: %s\n", error.c_str());
        return 2;
      }
      config.faults.push_back(fault);
    } else if (arg == "--log") {
      if (!value(&log_path)) return 2;
    } else if (arg == "--verbose") {
      verbose = true;
    } else {
      std::fprintf(stderr, "vantsim: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }

  std::FILE* log_file = nullptr;
  // "-" shares stdout with the device path; stdout is therefore never passed to fclose below.
  if (log_path == "-") {
    log_file = stdout;
  } else if (!log_path.empty() && !(log_file = std::fopen(log_path.c_str(), "w"))) {
    std::fprintf(stderr, "vantsim: cannot write %s: %s\n", log_path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  RequestLog log(log_file, verbose, false);
  std::string error;
  // An empty link means no symbolic link is made.
  auto line = LoaderLine::Start(config, &error, link, &log);
  if (!line) {
    std::fprintf(stderr, "vantsim: %s\n", error.c_str());
    if (log_file && log_file != stdout) std::fclose(log_file);
    return 1;
  }
  // The first line of output is the device to open, for scripts.
  std::printf("%s\n", line->SlavePath().c_str());
  // Printed after the slave path so that the first line of output stays the device.
  if (!link.empty()) std::printf("linked as %s\n", link.c_str());
  // Flushed so a script reading through a pipe gets the path at once rather than when the buffer
  // fills.
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Polled every 50 ms; a Hangup fault or LoaderLine::Hangup makes HungUp true and ends the
  // program with exit code 0.
  while (!g_interrupted && !line->HungUp())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Destroying the line stops and joins its thread and removes the pty before the log file that
  // thread writes to is closed.
  line.reset();
  if (log_file && log_file != stdout) std::fclose(log_file);
  return 0;
}

}  // namespace vantsim
