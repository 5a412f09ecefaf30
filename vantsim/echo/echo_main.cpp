/*
 * Parses the echo options, opens a pseudo-terminal, prints its device path and runs an EchoEngine
 * on it under a LineDriver until a signal arrives. The signal handlers only write a byte into a
 * non-blocking pipe whose read end the driver polls, so the stop is handled inside the loop rather
 * than inside a handler. Pacing uses 10 bits per character here, and the exit code is 0 on a clean
 * stop, 1 on a setup or line failure and 2 on bad options.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vantsim/echo/echo_engine.h"
#include "vantsim/line_driver.h"
#include "vantsim/pty_line.h"

namespace vantsim {

namespace {

// Write end of the stop pipe, set before any handler is installed.
int g_stop_write = -1;
// Only write() is called, which a signal handler may call; the result is ignored because bytes
// already in the pipe already mean a stop is pending.
void OnSignal(int) {
  const char c = 's';
  [[maybe_unused]] ssize_t n = write(g_stop_write, &c, 1);
}

const char kUsage[] =
    "Usage: vantsim --echo [options]\n"
    "Plays a device's character interface on a pseudo-terminal, for the\n"
    "terminal emulator: every byte received is sent back, and a carriage\n"
    "return also brings the banner. Prints the path to open.\n"
    "\n"
    "  --link PATH     also make PATH a symbolic link to the terminal\n"
    "  --banner TEXT   reply line after each carriage return; \\r \\n \\t \\a\n"
    "                  \\\\ and \\xHH stand for their bytes\n"
    "  --baud N        the rate replies are paced at (default 9600)\n"
    "  --instant, --fast  no pacing\n"
    "  --log FILE      one line per byte received, \"RX HH\" (\"-\": standard error)\n"
    "  --help          show this text\n";

}  // namespace

int EchoMain(int argc, char** argv) {
  std::string link, banner, log_path;
  Pacing pacing;
  // One bit fewer per character than the driver's default of 11.
  pacing.bits_per_char = 10;
  // Options start at argv[2], since argv[1] is the --echo selector.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the unknown-option error
    // instead of reading past argv.
    const bool has_value = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--fast" || arg == "--instant") {
      pacing.fast = true;
    } else if (has_value && arg == "--link") {
      link = argv[++i];
    } else if (has_value && arg == "--banner") {
      banner = UnescapeText(argv[++i]);
    } else if (has_value && arg == "--log") {
      log_path = argv[++i];
    } else if (has_value && arg == "--baud") {
      // atoi gives 0 for text that is not a number, which the check below refuses.
      pacing.baud = std::atoi(argv[++i]);
      if (pacing.baud <= 0) {
        std::fprintf(stderr, "vantsim: --baud needs a positive rate\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "vantsim: unknown option or missing value: %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  // An empty path leaves log_file null, so the log has no file.
  std::FILE* log_file = nullptr;
  if (log_path == "-") log_file = stderr;
  else if (!log_path.empty() && !(log_file = std::fopen(log_path.c_str(), "w"))) {
    std::fprintf(stderr, "vantsim: cannot write %s: %s\n", log_path.c_str(), std::strerror(errno));
    return 1;
  }
  RequestLog log(log_file);
  PtyLine line;
  std::string error;
  int stop[2];
  // Only Open fills error; when the pipe fails, errno is reported instead.
  if (!line.Open(link, &error) || pipe2(stop, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "vantsim: %s\n", error.empty() ? std::strerror(errno) : error.c_str());
    return 1;
  }
  // Flushed at once so that a script reading standard output gets the path before the loop blocks.
  std::printf("%s\n", line.DevicePath().c_str());
  std::fflush(stdout);
  g_stop_write = stop[1];
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
  EchoEngine engine(banner, log);
  LineDriver driver(line.MasterFd(), engine, pacing);
  // 0 means the stop pipe became readable, -1 that the line failed.
  const int rc = driver.Run(stop[0]);
  line.Close();
  // Standard error is left open when it served as the log.
  if (log_file && log_file != stderr) std::fclose(log_file);
  return rc == 0 ? 0 : 1;
}

}  // namespace vantsim
