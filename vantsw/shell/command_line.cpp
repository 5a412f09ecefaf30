#include "vantsw/shell/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vantsw/comm/setup/setup_record.h"
#include "vantsw/config/config_text_file.h"
#include "vantsw/shell/script_transfer.h"
#include "vant_version.h"

namespace {

constexpr const char* kUsage =
    "Usage: vantsw [KEYS]...\n"
    "       vantsw --export FILE.VTM [TEXT]\n"
    "       vantsw --import TEXT OUT.VTM\n"
    "       vantsw [--setup FILE] --fetch OUT.VTM\n"
    "       vantsw [--setup FILE] --send FILE.VTM\n"
    "Console configuration and utility program for the VANT Interbus-S master.\n"
    "\n"
    "Without a command, each argument is typed at start-up as keystrokes, with escapes:\n"
    "  /D Delete  /E Esc  /R Enter  /T Tab  /F1../F9 F1..F9  /F: F10\n"
    "Reads its link setup from VANTSW.STP in the current folder.\n"
    "Needs a terminal of at least 80 x 25.\n"
    "\n"
    "Commands (no full-screen display; progress and errors on standard error):\n"
    "  --export FILE.VTM [TEXT]  write the configuration as text to TEXT (default:\n"
    "                            standard output)\n"
    "  --import TEXT OUT.VTM     read a configuration text (\"-\": standard input) and\n"
    "                            write it as OUT.VTM; a faulty text writes nothing\n"
    "  --fetch OUT.VTM           fetch the module's configuration into OUT.VTM\n"
    "  --send FILE.VTM           send FILE.VTM to the module\n"
    "  --setup FILE              the link of FILE instead of VANTSW.STP\n"
    "  --help, --version         this text, the version; on standard output\n"
    "\n"
    "Exit status: 0 done; 1 a file, link or module error (its text on standard\n"
    "error); 2 bad arguments.\n"
    "\n"
    "Environment:\n"
    "  VANT_SERIAL_PORTS  more serial ports for the setup forms (colon-separated paths)\n"
    "  VANTSW_TRACE       append every frame of every link to this file (hexadecimal)\n";

constexpr std::string_view kCommands[] = {"--help", "--version", "--export", "--import",
                                          "--fetch", "--send", "--setup"};

int Usage(const std::string& why) {
  std::fprintf(stderr, "vantsw: %s\nTry 'vantsw --help'.\n", why.c_str());
  return kExitUsage;
}

int Report(bool ok, const std::string& error) {
  if (ok) return kExitDone;
  std::fprintf(stderr, "vantsw: %s\n", error.c_str());
  return kExitFailed;
}

}  // namespace

bool IsCommandLineCommand(int argc, const char* const* argv) {
  if (argc < 2) return false;
  for (std::string_view command : kCommands)
    if (command == argv[1]) return true;
  return false;
}

int RunCommandLineCommand(int argc, const char* const* argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return kExitDone;
    }
    if (a == "--version") {
      std::printf("vantsw %s\n", VANT_VERSION);
      return kExitDone;
    }
  }
  std::string setup = kSetupFileName;
  bool setupGiven = false;
  std::string command;
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--setup") {
      if (setupGiven) return Usage("--setup given twice");
      if (i + 1 == args.size()) return Usage("--setup needs a file name");
      setup = args[++i];
      setupGiven = true;
    } else if (a == "--export" || a == "--import" || a == "--fetch" || a == "--send") {
      if (!command.empty()) return Usage(command + " and " + a + " cannot be combined");
      command = a;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return Usage("unknown option " + a);
    } else {
      operands.push_back(a);
    }
  }
  if (command.empty()) return Usage("--setup goes with --fetch or --send");
  if (setupGiven && (command == "--export" || command == "--import"))
    return Usage("--setup goes with --fetch or --send, not " + command);

  std::string error;
  if (command == "--export") {
    if (operands.empty() || operands.size() > 2) return Usage("--export takes FILE.VTM and an optional TEXT file");
    return Report(vantsw::config::ExportConfigText(operands[0], operands.size() == 2 ? operands[1] : "", &error),
                  error);
  }
  if (command == "--import") {
    if (operands.size() != 2) return Usage("--import takes TEXT and OUT.VTM");
    return Report(vantsw::config::ImportConfigText(operands[0], operands[1], &error), error);
  }
  if (operands.size() != 1) return Usage(command + " takes one configuration file");
  return command == "--fetch" ? ScriptFetch(setup, operands[0]) : ScriptSend(setup, operands[0]);
}
