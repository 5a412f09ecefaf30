/*
 * Runs vantsw as a one-shot command instead of the full-screen program. The first argument decides
 * whether the command line is a command at all; then every argument is parsed into Options,
 * options are checked against the command they belong to, and the work goes to the text export or
 * import or to the script functions that open the link named by a setup file. --help and --version
 * anywhere win over everything else. Parse and operand errors print a reason and return the usage
 * exit status, while file, link and module errors come back as exit statuses from the called
 * functions.
 */
#include "vantsw/shell/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vantsw/comm/setup/setup_record.h"
#include "vantsw/config/config_text_file.h"
#include "vantsw/shell/register_commands.h"
#include "vantsw/shell/script_transfer.h"
#include "vantsw/shell/verify_command.h"
#include "vant_version.h"

namespace {

constexpr const char* kUsage =
    "Usage: vantsw [KEYS]...\n"
    "       vantsw --export FILE.VTM [TEXT]\n"
    "       vantsw --import TEXT OUT.VTM\n"
    "       vantsw [--setup FILE] --fetch OUT.VTM\n"
    "       vantsw [--setup FILE] [--force] --send FILE.VTM\n"
    "       vantsw [--setup FILE] --verify FILE.VTM\n"
    "       vantsw [--setup FILE] [--hex] [--interval SECONDS [--count N]]\n"
    "              --read REG[:COUNT]\n"
    "       vantsw [--setup FILE] --write REG=V[,V...]\n"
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
    "  --send FILE.VTM           send FILE.VTM to the module, which must identify\n"
    "                            itself as a VANT\n"
    "  --force                   with --send: send to whatever module answers\n"
    "  --verify FILE.VTM         compare the module's configuration with FILE.VTM;\n"
    "                            the differing lines of the text form go to standard\n"
    "                            output as a unified diff (- the file, + the module)\n"
    "  --read REG[:COUNT]        print COUNT registers (default 1) from REG, one\n"
    "                            \"REG VALUE\" line each, both decimal; 3xREG reads\n"
    "                            input registers (Sy/Max and Modbus links)\n"
    "  --hex                     with --read: values as 0xHHHH\n"
    "  --interval SECONDS        with --read: read again every SECONDS until Ctrl-C,\n"
    "                            each line headed by the round's ISO 8601 time; a\n"
    "                            failed round is reported and the reading goes on\n"
    "  --count N                 with --interval: stop after N rounds\n"
    "  --write REG=V[,V...]      write the values to REG and the registers after it;\n"
    "                            values decimal, negative (16-bit two's complement)\n"
    "                            or 0x hexadecimal, -32768 to 65535; 3xREG writes\n"
    "                            input registers (Modbus links)\n"
    "  --setup FILE              the link of FILE instead of VANTSW.STP\n"
    "  --help, --version         this text, the version; on standard output\n"
    "\n"
    "Registers are numbered from 1 (Modbus address + 1). --read and --write talk to\n"
    "any module that answers and split their requests as the link needs.\n"
    "\n"
    "Exit status: 0 done; 1 a file, link or module error (its text on standard\n"
    "error; with --interval, when any round failed); 2 bad arguments; 3 --verify\n"
    "found the module different from the file.\n"
    "\n"
    "Environment:\n"
    "  VANT_SERIAL_PORTS  more serial ports for the setup forms (colon-separated paths)\n"
    "  VANTSW_TRACE       append every frame of every link to this file (hexadecimal)\n";

// Parse accepts at most one of these per command line.
constexpr std::string_view kCommands[] = {"--export", "--import", "--fetch", "--send",
                                          "--verify", "--read",   "--write"};
// Options that take the next argument as their value.
constexpr std::string_view kValued[] = {"--setup", "--interval", "--count"};
// Options that stand alone; they, like the kValued ones, may be given only once.
constexpr std::string_view kFlags[] = {"--hex", "--force"};

template <std::size_t N>
bool OneOf(const std::string_view (&list)[N], std::string_view s) {
  for (std::string_view x : list)
    if (x == s) return true;
  return false;
}

// Prints the reason and the help hint on standard error and yields the bad-arguments exit status.
int Usage(const std::string& why) {
  std::fprintf(stderr, "vantsw: %s\nTry 'vantsw --help'.\n", why.c_str());
  return kExitUsage;
}

// Turns an ok flag and an error text into an exit status, printing the text only on failure.
int Report(bool ok, const std::string& error) {
  if (ok) return kExitDone;
  std::fprintf(stderr, "vantsw: %s\n", error.c_str());
  return kExitFailed;
}

struct Options {
  std::string command;
  std::vector<std::string> operands;
  std::string setup = kSetupFileName;
  bool setup_given = false, hex = false, force = false;
  std::string interval, count;  // as typed; empty when not given
};

// Which command an option belongs to; empty when it goes with every
// command that talks to a module.
std::string_view OwnerOf(std::string_view option) {
  // --force goes only with --send; --hex, --interval and --count go only with --read.
  if (option == "--force") return "--send";
  if (option == "--hex" || option == "--interval" || option == "--count") return "--read";
  return "";
}

// --export and --import work on files alone; every other command talks to a module.
bool TalksToModule(const std::string& command) { return command != "--export" && command != "--import"; }

// Parses args into *o; an empty result, or the reason for exit status 2.
std::string Parse(const std::vector<std::string>& args, Options* o) {
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only valued and flag options are checked for repeats; a second command is refused further
    // down as a combination.
    const bool valued = OneOf(kValued, a), flag = OneOf(kFlags, a);
    if (valued || flag) {
      for (const std::string& s : seen)
        if (s == a) return a + " given twice";
      seen.push_back(a);
    }
    if (valued) {
      if (i + 1 == args.size()) return a + " needs a value";
      // The value is taken as it stands even when it looks like an option, e.g. "--setup --hex"
      // makes "--hex" the setup file name.
      const std::string& v = args[++i];
      if (a == "--setup") {
        o->setup = v;
        o->setup_given = true;
      } else {
        (a == "--interval" ? o->interval : o->count) = v;
      }
    } else if (flag) {
      (a == "--hex" ? o->hex : o->force) = true;
    } else if (OneOf(kCommands, a)) {
      if (!o->command.empty()) return o->command + " and " + a + " cannot be combined";
      o->command = a;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return "unknown option " + a;
    } else {
      o->operands.push_back(a);
    }
  }
  if (o->command.empty()) {
    // Example: "vantsw --hex" gives "--hex goes with a command"; no arguments at all give "no
    // command".
    return seen.empty() ? "no command" : seen.front() + " goes with a command";
  }
  for (const std::string& s : seen) {
    const std::string_view owner = OwnerOf(s);
    // An option without an owner (here only --setup) is refused for --export and --import; an
    // owned option must match the command exactly, so "--force --fetch" fails.
    if (owner.empty() ? !TalksToModule(o->command) : owner != o->command)
      return s + " does not go with " + o->command;
  }
  // --count needs --interval as well; --interval alone is allowed and reads until Ctrl-C.
  if (!o->count.empty() && o->interval.empty()) return "--count goes with --interval";
  return "";
}

int RunRead(const Options& o) {
  // --read and --write check their own operand count, before the one-operand check for the file
  // commands.
  if (o.operands.size() != 1) return Usage("--read takes one REG[:COUNT]");
  ReadCommand c;
  c.hex = o.hex;
  std::string why;
  // A faulty operand is a usage error with status 2, not a link failure.
  if (!ParseRegisterRange(o.operands[0], &c.range, &why)) return Usage(why);
  if (!o.interval.empty() && !ParseInterval(o.interval, &c.interval, &why)) return Usage(why);
  if (!o.count.empty() && !ParseRoundCount(o.count, &c.rounds, &why)) return Usage(why);
  // The exit status comes from ScriptRead itself.
  return ScriptRead(o.setup, c);
}

int RunWrite(const Options& o) {
  if (o.operands.size() != 1) return Usage("--write takes one REG=V[,V...]");
  RegisterWrite w;
  std::string why;
  if (!ParseRegisterWrite(o.operands[0], &w, &why)) return Usage(why);
  return ScriptWrite(o.setup, w);
}

}  // namespace

bool IsCommandLineCommand(int argc, const char* const* argv) {
  // With no arguments, or with a first argument that is no known command or option, the caller
  // stays in full-screen keystroke mode, so an option placed after a keystroke argument is not
  // seen here.
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  return first == "--help" || first == "--version" || OneOf(kCommands, first) || OneOf(kValued, first) ||
         OneOf(kFlags, first);
}

int RunCommandLineCommand(int argc, const char* const* argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Scanned before parsing, so --help or --version anywhere wins even over arguments that would
  // not parse.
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
  Options o;
  // Parse returns an empty string on success; any other text is the reason.
  if (const std::string why = Parse(args, &o); !why.empty()) return Usage(why);

  std::string error;
  const std::string& c = o.command;
  if (c == "--export") {
    // An absent TEXT operand is passed on as an empty string.
    if (o.operands.empty() || o.operands.size() > 2) return Usage("--export takes FILE.VTM and an optional TEXT file");
    return Report(vantsw::config::ExportConfigText(o.operands[0], o.operands.size() == 2 ? o.operands[1] : "", &error),
                  error);
  }
  if (c == "--import") {
    if (o.operands.size() != 2) return Usage("--import takes TEXT and OUT.VTM");
    return Report(vantsw::config::ImportConfigText(o.operands[0], o.operands[1], &error), error);
  }
  if (c == "--read") return RunRead(o);
  if (c == "--write") return RunWrite(o);
  // The remaining commands, --fetch, --verify and --send, each take one file operand.
  if (o.operands.size() != 1) return Usage(c + " takes one configuration file");
  if (c == "--fetch") return ScriptFetch(o.setup, o.operands[0]);
  if (c == "--verify") return ScriptVerify(o.setup, o.operands[0]);
  // Only --send is left here, since Parse accepts nothing but the known commands.
  return ScriptSend(o.setup, o.operands[0], o.force);
}
