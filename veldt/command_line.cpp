/*
 * Turns command-line words into a CommandLine outcome and settings. SplitCommandLine breaks one
 * string into words, honouring double quotes. ParseCommandLine walks the words left to right and
 * stops at the first word that decides the outcome (--help, --version, a help switch, an error).
 * Plain words fill the file, then the port. Switches set flags on top of fixed defaults; the saved
 * settings enter only through -F.
 */
#include "veldt/command_line.h"

#include <cctype>
#include <cstdlib>

#include "common/serial/serial_port.h"

namespace veldt {

// Usage, version and a run exit 0; the help window and errors exit 1.
int CommandLine::ExitCode() const {
  switch (outcome) {
    case Outcome::PrintUsage:
    case Outcome::PrintVersion:
    case Outcome::Run:
      return 0;
    case Outcome::ShowHelp:
    case Outcome::Error:
      return 1;
  }
  return 1;
}

std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = text.size();
  // Space and every control character separate words.
  auto is_blank = [](char c) { return static_cast<unsigned char>(c) < '!'; };
  while (i < n) {
    while (i < n && is_blank(text[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    // A quote toggles quoting and is dropped, and blanks inside quotes stay in the word: a "b c"d
    // gives the words a and b cd.
    for (; i < n && (quoted || !is_blank(text[i])); ++i) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        word += text[i];
    }
    // A word made only of quotes, such as "", still adds an empty word.
    words.push_back(word);
  }
  return words;
}

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A word that starts with '/' is usually an absolute path on this system; it
// is a switch only in one of the exact switch forms.
bool IsSlashSwitch(const std::string& word) {
  if (word.size() < 2 || word[0] != '/') return false;
  char letter = Upper(word[1]);
  std::string rest = word.substr(2);
  switch (letter) {
    case 'V':
    case 'S':
    case 'P':
    case '?':
    case 'H':
      return rest.empty();
    case 'R':
      // /R5 is a switch; /R alone and /Root are paths.
      return AllDigits(rest);
    case 'F':
      // /Fw.vld is the switch with file w.vld; /F/home/a.vld is a path.
      return rest.empty() || rest[0] != '/';
    default:
      return false;
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& words,
                             const VeldtSettings& saved) {
  CommandLine cl;
  VeldtSettings& s = cl.settings;
  s.file_path.clear();
  s.port_name.clear();
  s.slow = false;
  s.verbose = false;
  s.prompt = true;
  s.retries = kMinRetries;

  for (const std::string& word : words) {
    if (word == "--help") {
      cl.outcome = CommandLine::Outcome::PrintUsage;
      return cl;
    }
    if (word == "--version") {
      cl.outcome = CommandLine::Outcome::PrintVersion;
      return cl;
    }
    // A word starting with '-' is always a switch; a word starting with '/' is one only in the
    // exact forms IsSlashSwitch accepts.
    bool is_switch = (!word.empty() && word[0] == '-') || IsSlashSwitch(word);
    if (!is_switch) {
      if (s.file_path.empty()) {
        s.file_path = word;
      } else if (s.port_name.empty()) {
        s.port_name = word;
      } else {
        cl.outcome = CommandLine::Outcome::Error;
        cl.message = "Too many parameters: " + word;
        return cl;
      }
      continue;
    }
    // A lone '-' gets the letter '\0' and ends in the unrecognized-switch error.
    char letter = word.size() >= 2 ? Upper(word[1]) : '\0';
    std::string rest = word.size() > 2 ? word.substr(2) : std::string();
    bool known = true;
    switch (letter) {
      case 'V':
        known = rest.empty();
        // Repeating -V keeps it on; -Vx is unknown and ends parsing with an error.
        s.verbose = s.verbose || known;
        break;
      case 'S':
        known = rest.empty();
        s.slow = s.slow || known;
        break;
      case 'P':
        known = rest.empty();
        s.prompt = s.prompt && !known;
        break;
      case 'R':
        // Never an error: -Rx reads as 0, and that value goes to ClampRetries.
        s.retries = ClampRetries(std::strtol(rest.c_str(), nullptr, 10));
        break;
      case 'F':
        // Before a port is given, -F replaces everything set so far with the saved settings, so in
        // -V -Ffw.vld the -V is lost; after a port, only the file changes.
        if (s.port_name.empty()) s = saved;
        s.file_path = rest;
        cl.auto_start = false;
        break;
      case '?':
      case 'H':
        // -?x and -Hx are unknown switches.
        if (rest.empty()) {
          cl.outcome = CommandLine::Outcome::ShowHelp;
          cl.auto_start = false;
          return cl;
        }
        known = false;
        break;
      default:
        known = false;
    }
    if (!known) {
      cl.outcome = CommandLine::Outcome::Error;
      cl.message = "Unrecognized switch: \"" + word + "\"";
      return cl;
    }
  }
  // Done once after all words, so a port taken from the saved settings through -F is normalized
  // too.
  s.port_name = serial::NormalizePortName(s.port_name);
  return cl;
}

}  // namespace veldt
