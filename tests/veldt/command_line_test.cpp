#include "veldt/command_line.h"

#include <gtest/gtest.h>

namespace veldt {
namespace {

TEST(SplitCommandLine, BlanksQuotesAndControlCharacters) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"fw.vld com3 -V", {"fw.vld", "com3", "-V"}},
      {"  \"C:\\My Files\\fw 1.vld\"\tcom3", {"C:\\My Files\\fw 1.vld", "com3"}},
      {"a\"b c\"d e", {"ab cd", "e"}},       // quotes inside a word
      {"\"\" x", {"", "x"}},                  // an empty quoted word is a word
      {"\"open quote runs to end", {"open quote runs to end"}},
      {"a\x01\x1f" "b", {"a", "b"}},          // control characters separate
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.text;
}

struct ParseCase {
  const char* text;
  CommandLine::Outcome outcome;
  const char* file;
  const char* port;
  bool verbose, slow, prompt;
  int retries;
  bool auto_start;
  const char* message;
};

using O = CommandLine::Outcome;

TEST(ParseCommandLine, Table) {
  VeldtSettings saved;
  saved.file_path = "/saved/old.vld";
  saved.port_name = "/dev/ttyUSB1";
  saved.verbose = true;
  saved.slow = true;
  saved.prompt = false;
  saved.retries = 7;

  const ParseCase cases[] = {
      // Quoted path with blanks and a Windows-style port name.
      {"\"/home/u/my fw.vld\" com3", O::Run, "/home/u/my fw.vld", "COM3", false, false, true, 3, true, ""},
      // Switches before, between and after; device paths keep their case.
      {"-v /home/u/fw.vld /S /dev/ttyUSB0 -p", O::Run, "/home/u/fw.vld", "/dev/ttyUSB0", true, true, false, 3, true, ""},
      {"/home/u/fw.vld /dev/ttyUSB0 -V", O::Run, "/home/u/fw.vld", "/dev/ttyUSB0", true, false, true, 3, true, ""},
      // Retries: at least 3, number in the same word, either prefix.
      {"-R1", O::Run, "", "", false, false, true, 3, true, ""},
      {"-r10", O::Run, "", "", false, false, true, 10, true, ""},
      {"/R12", O::Run, "", "", false, false, true, 12, true, ""},
      {"-R", O::Run, "", "", false, false, true, 3, true, ""},
      {"-R-5", O::Run, "", "", false, false, true, 3, true, ""},
      // At most 20: a silent module must not be searched for hours.
      {"-R20", O::Run, "", "", false, false, true, 20, true, ""},
      {"-R21", O::Run, "", "", false, false, true, 20, true, ""},
      {"-R99999999999999999999", O::Run, "", "", false, false, true, 20, true, ""},
      // Only -V: a run with an empty file name (it fails later, not here).
      {"-V", O::Run, "", "", true, false, true, 3, true, ""},
      // -F before any port loads the saved settings, earlier switches lost.
      {"-S -F/x/new.vld", O::Run, "/x/new.vld", "/dev/ttyUSB1", true, true, false, 7, false, ""},
      // -F after a port keeps the command line's own settings.
      {"fw.vld com4 -S -Fother.vld", O::Run, "other.vld", "COM4", false, true, true, 3, false, ""},
      // /F followed by an absolute path is itself a path, not a switch.
      {"/F/abs.vld", O::Run, "/F/abs.vld", "", false, false, true, 3, true, ""},
      {"/fnew.vld", O::Run, "new.vld", "/dev/ttyUSB1", true, true, false, 7, false, ""},
      // Words that only look like switches are paths.
      {"/Volumes/fw.vld /R1x", O::Run, "/Volumes/fw.vld", "/R1x", false, false, true, 3, true, ""},
      {"/v /dev/ttyS0", O::Run, "/dev/ttyS0", "", true, false, true, 3, true, ""},
      // Help ends parsing, whatever follows.
      {"fw.vld -? -Zap", O::ShowHelp, "fw.vld", "", false, false, true, 3, false, ""},
      {"/h", O::ShowHelp, "", "", false, false, true, 3, false, ""},
      // Refusals.
      {"a b c", O::Error, "a", "b", false, false, true, 3, true, "Too many parameters: c"},
      {"fw.vld -X", O::Error, "fw.vld", "", false, false, true, 3, true, "Unrecognized switch: \"-X\""},
      {"-Verbose", O::Error, "", "", false, false, true, 3, true, "Unrecognized switch: \"-Verbose\""},
      {"-", O::Error, "", "", false, false, true, 3, true, "Unrecognized switch: \"-\""},
      // Linux conventions win over everything after them.
      {"-X --help", O::Error, "", "", false, false, true, 3, true, "Unrecognized switch: \"-X\""},
      {"fw.vld --help", O::PrintUsage, "fw.vld", "", false, false, true, 3, true, ""},
      {"--version", O::PrintVersion, "", "", false, false, true, 3, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CommandLine cl = ParseCommandLine(SplitCommandLine(c.text), saved);
    EXPECT_EQ(cl.outcome, c.outcome);
    EXPECT_EQ(cl.message, c.message);
    EXPECT_EQ(cl.ExitCode(), c.outcome == O::Run || c.outcome == O::PrintUsage ||
                                     c.outcome == O::PrintVersion
                                 ? 0
                                 : 1);
    if (c.outcome == O::Error) continue;
    EXPECT_EQ(cl.settings.file_path, c.file);
    if (c.outcome == O::Run) {
      EXPECT_EQ(cl.settings.port_name, c.port);
    }
    EXPECT_EQ(cl.settings.verbose, c.verbose);
    EXPECT_EQ(cl.settings.slow, c.slow);
    EXPECT_EQ(cl.settings.prompt, c.prompt);
    EXPECT_EQ(cl.settings.retries, c.retries);
    EXPECT_EQ(cl.auto_start, c.auto_start);
  }
}

}  // namespace
}  // namespace veldt
