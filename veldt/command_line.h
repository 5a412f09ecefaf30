// The command line "VELDT <filename> <comport> [<options>]": splitting a
// command-line text into words and turning the words into settings.
#pragma once

#include <string>
#include <vector>

#include "veldt/settings.h"

namespace veldt {

struct CommandLine {
  enum class Outcome {
    Run,           // open the program with these settings
    ShowHelp,      // -? / -H: the command-line help, then exit code 1
    Error,         // message holds the refusal; exit code 1
    PrintUsage,    // --help: usage on standard output, exit code 0
    PrintVersion,  // --version: version on standard output, exit code 0
  };
  Outcome outcome = Outcome::Run;
  VeldtSettings settings;
  bool auto_start = true;
  std::string message;  // for Error

  // What the process returns when it ends without opening the program.
  int ExitCode() const;
};

// Words as the program's own splitting makes them: blanks and control
// characters separate words outside double quotes; every double quote is
// dropped and toggles quoting. main() gets its words already split by the
// shell and must not split them again (a path may hold blanks); this is for
// a command line held as one text, such as a line of a script.
std::vector<std::string> SplitCommandLine(const std::string& text);

// Parses the words after the program name. Parsing starts from fixed values,
// not from the saved settings; saved is what -F loads when no port came
// before it.
CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const VeldtSettings& saved);

}  // namespace veldt
