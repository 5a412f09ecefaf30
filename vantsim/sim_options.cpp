/*
 * Turns the command line into SimOptions. getopt_long walks argv over a table of long options, and
 * Apply checks each option's value and stores it, returning a message that names the option on any
 * bad input. Small parsers for numbers, comma-separated word lists, REG=V presets and N[:MS]
 * splits share one range-checked number reader. Parsing stops at the first error, leaving options
 * applied before it in place, and any non-option word left over is an error. UsageText holds the
 * text describing these options.
 */
#include "vantsim/sim_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vantsim {

namespace {

// Accepts text only if strtol consumes all of it and the value lies in [min, max]. Base 0 takes
// decimal, 0x hexadecimal and a leading 0 as octal, so "0x1F" gives 31 and "010" gives 8.
bool ParseNumber(const std::string& text, long min, long max, long* out) {
  // Without this, "" would parse as 0, since strtol stops at once on the terminator and leaves
  // *end at it.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);  // 0x.. for hex
  // errno catches values beyond long's range and *end catches trailing characters, as in "12a".
  // *out is left untouched on failure.
  if (errno || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

// Splits text at commas into 16-bit words, e.g. "1,0x20" gives {1, 32}. An empty item, as in "",
// "1,,2" or "1,", fails because ParseNumber rejects empty text. On failure, words may still hold
// the items parsed before the bad one.
bool ParseWords(const std::string& text, std::vector<std::uint16_t>* words) {
  words->clear();
  std::size_t start = 0;
  // After a trailing comma start equals text.size(), so the loop runs once more and sees the empty
  // last item.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long v = 0;
    if (!ParseNumber(item, 0, 0xFFFF, &v)) return false;
    words->push_back(static_cast<std::uint16_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !words->empty();
}

// REG=V[,V...]
bool ParsePreset(const std::string& text, std::pair<int, std::vector<std::uint16_t>>* out) {
  const std::size_t eq = text.find('=');
  long reg = 0;
  // Text without '=' fails, and the first register must be a number from 1 to 16384.
  if (eq == std::string::npos || !ParseNumber(text.substr(0, eq), 1, 16384, &reg)) return false;
  // out->second is filled before the end of the block is checked, so on failure it may hold words;
  // the caller then discards the whole preset.
  if (!ParseWords(text.substr(eq + 1), &out->second)) return false;
  // The block must end within 16384: "16383=1,2" fills 16383 and 16384, while "16384=1,2" fails.
  if (reg + static_cast<long>(out->second.size()) - 1 > 16384) return false;
  out->first = static_cast<int>(reg);
  return true;
}

// N[:MS]
bool ParseSplit(const std::string& text, Pacing* pacing) {
  const std::size_t colon = text.find(':');
  // ms stays 20 when there is no colon; substr(0, npos) then takes the whole text as N.
  long bytes = 0, ms = 20;
  if (!ParseNumber(text.substr(0, colon), 1, 100000, &bytes)) return false;
  if (colon != std::string::npos && !ParseNumber(text.substr(colon + 1), 0, 60000, &ms)) return false;
  // Pacing changes only once both parts have parsed: "64:5" gives split_bytes 64 and split_gap_us
  // 5000, and "64" gives 20000.
  pacing->split_bytes = static_cast<int>(bytes);
  pacing->split_gap_us = ms * 1000;
  return true;
}

}  // namespace

const char* UsageText() {
  return
      "Usage: vantsim [OPTIONS]\n"
      "       vantsim --loader [LOADER OPTIONS]\n"
      "       vantsim --echo [ECHO OPTIONS]   (a device console, see --echo --help)\n"
      "Simulates a VANT module at the far end of a serial line. Creates a\n"
      "pseudo-terminal, prints its device path on the first line of standard\n"
      "output and serves the module's registers on it until interrupted.\n"
      "\n"
      "  --protocol NAME     symax (the default), gateway (ASCII command lines:\n"
      "                      A route, R read, W write), rtu, ascii (Modbus RTU\n"
      "                      or ASCII on the pseudo-terminal) or tcp (Modbus\n"
      "                      TCP: prints host:port instead of a device path)\n"
      "  --link PATH         also make a symlink PATH to the device\n"
      "  --vtm FILE          preload the configuration from a .VTM file\n"
      "  --actual LIST       actual ring layout at 1282: comma-separated words\n"
      "                      (0x.. for hex), 'intended' for the configured\n"
      "                      layout, or 'none'. Default: the configured layout\n"
      "                      with --vtm, else a demo ring of three devices\n"
      "  --set REG=V[,V..]   preset holding registers from REG on\n"
      "  --set-input REG=V[,V..]  preset input (3x) registers\n"
      "  --description TEXT  module description (20 characters, default\n"
      "                      \"VANT IBS MASTER\")\n"
      "  --port-number N     report itself as port N of a multi-port module\n"
      "  --check bcc|crc     Sy/Max frame check (default bcc)\n"
      "  --baud N            line rate the replies are paced at (default: the\n"
      "                      rate the master set on the line, 9600 before)\n"
      "  --parity even|odd|none  for the pacing: 11 or 10 bits a character\n"
      "                      (default even)\n"
      "  --instant           no pacing: reply as fast as possible (speed tests\n"
      "                      of the master; --fast is the same)\n"
      "  --split N[:MS]      a bursty device: after every N bytes sent the line\n"
      "                      stays quiet for MS milliseconds (default 20)\n"
      "  --log FILE          log each request as one line (\"READ 1025 64\");\n"
      "                      FILE - is standard error\n"
      "  --verbose           also log link events as lines beginning with #\n"
      "  --busy N, --nak N, --ignore N\n"
      "                      answer the next N good frames busy, with NAK,\n"
      "                      or not at all (to try a master's recovery);\n"
      "                      with gateway, --ignore N leaves N commands unanswered\n"
      "  --fault-every N[:K] every Nth good frame begins K frames (default 1)\n"
      "                      ignored, NAKed or busy, the three in turn (long runs)\n"
      "  --garbage N, --error-reply N, --half-line N\n"
      "                      gateway: answer the next N R or W commands with a\n"
      "                      300-character junk line, with ERROR 17, or with\n"
      "                      half the answer and no line end\n"
      "Modbus (--protocol rtu, ascii, tcp):\n"
      "  --address N         answer only slave address / unit N (default: any)\n"
      "  --tcp-host ADDR     address to listen on (default 127.0.0.1; ::1 for IPv6)\n"
      "  --tcp-port N        port to listen on (default: a free one)\n"
      "  --mb-exception CODE answer every request with exception CODE\n"
      "  --mb-other-address N  the next N replies come from another address\n"
      "  --mb-bad-check N    the next N replies have a damaged CRC or LRC\n"
      "  --mb-lower-case     ASCII replies in lower-case hexadecimal\n"
      "  --mb-stale N        TCP: the next N replies follow one for an older\n"
      "                      transaction\n"
      "  --mb-close N, --mb-reset N\n"
      "                      TCP: the next N replies stop halfway and the\n"
      "                      connection is closed, or reset\n"
      "  --mb-echo-register N, --mb-echo-count N, --mb-echo-function N\n"
      "                      the next N writes are carried out and answered\n"
      "                      for the next register, for one register more, or\n"
      "                      with a read reply\n"
      "  --mb-cut-exception N the next N writes are refused with an exception\n"
      "                      reply cut before its code\n"
      "  (--ignore N leaves the next N Modbus requests unanswered too)\n"
      "  --help              show this text\n"
      "  --version           show the version\n";
}

namespace {

// getopt_long's codes for the long options; -h is the one short option.
enum OptionId : int {
  // 'h' is also the one letter in the "+:h" option string, so -h and --help reach the same case.
  kHelp = 'h',
  // Long-only codes start at 256, above any char value, so they cannot clash with a short option
  // or with the '?' and ':' that getopt_long returns.
  kVersion = 256, kInstant, kSplit, kVerbose, kProtocol, kLink, kVtm, kActual, kSet, kSetInput,
  kDescription, kPortNumber, kCheck, kBaud, kParity, kLog, kBusy, kNak, kIgnore, kFaultEvery,
  kGarbage, kErrorReply, kHalfLine, kAddress, kTcpHost, kTcpPort, kMbException, kMbLowerCase,
  kMbOtherAddress, kMbBadCheck, kMbStale, kMbClose, kMbReset,
  kMbEchoRegister, kMbEchoCount, kMbEchoFunction, kMbCutException,
};

// getopt_long returns each entry's val for that option; --fast and --instant share kInstant, and
// the all-null entry ends the table as getopt_long requires.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"fast", no_argument, nullptr, kInstant},
    {"instant", no_argument, nullptr, kInstant},
    {"split", required_argument, nullptr, kSplit},
    {"verbose", no_argument, nullptr, kVerbose},
    {"protocol", required_argument, nullptr, kProtocol},
    {"link", required_argument, nullptr, kLink},
    {"vtm", required_argument, nullptr, kVtm},
    {"actual", required_argument, nullptr, kActual},
    {"set", required_argument, nullptr, kSet},
    {"set-input", required_argument, nullptr, kSetInput},
    {"description", required_argument, nullptr, kDescription},
    {"port-number", required_argument, nullptr, kPortNumber},
    {"check", required_argument, nullptr, kCheck},
    {"baud", required_argument, nullptr, kBaud},
    {"parity", required_argument, nullptr, kParity},
    {"log", required_argument, nullptr, kLog},
    {"busy", required_argument, nullptr, kBusy},
    {"nak", required_argument, nullptr, kNak},
    {"ignore", required_argument, nullptr, kIgnore},
    {"fault-every", required_argument, nullptr, kFaultEvery},
    {"garbage", required_argument, nullptr, kGarbage},
    {"error-reply", required_argument, nullptr, kErrorReply},
    {"half-line", required_argument, nullptr, kHalfLine},
    {"address", required_argument, nullptr, kAddress},
    {"tcp-host", required_argument, nullptr, kTcpHost},
    {"tcp-port", required_argument, nullptr, kTcpPort},
    {"mb-exception", required_argument, nullptr, kMbException},
    {"mb-lower-case", no_argument, nullptr, kMbLowerCase},
    {"mb-other-address", required_argument, nullptr, kMbOtherAddress},
    {"mb-bad-check", required_argument, nullptr, kMbBadCheck},
    {"mb-stale", required_argument, nullptr, kMbStale},
    {"mb-close", required_argument, nullptr, kMbClose},
    {"mb-reset", required_argument, nullptr, kMbReset},
    {"mb-echo-register", required_argument, nullptr, kMbEchoRegister},
    {"mb-echo-count", required_argument, nullptr, kMbEchoCount},
    {"mb-echo-function", required_argument, nullptr, kMbEchoFunction},
    {"mb-cut-exception", required_argument, nullptr, kMbCutException},
    {nullptr, 0, nullptr, 0},
};

// Finds the first table entry with that code, so kInstant is named "--fast" and 'h' is named
// "--help". A code with no entry, such as an unknown short option 'x', comes back as "-x"; the
// terminating entry is skipped by its null name.
std::string OptionName(int id) {
  for (const option& o : kLongOptions)
    if (o.name && o.val == id) return std::string("--") + o.name;
  return std::string("-") + static_cast<char>(id);
}

// Builds the message for an unrecognised word, e.g. "unknown option '--foo' (try --help)".
std::string Unknown(std::string_view word) {
  std::string text = "unknown option '";
  text += word;
  text += "' (try --help)";
  return text;
}

// One option and its value (null when the command line ended before it);
// false with *error set when the value is missing or wrong.
bool Apply(int id, const char* value, SimOptions* o, std::string* error) {
  // Records the message and returns false, so each case can end with return bad(...).
  auto bad = [&](const std::string& text) {
    *error = text;
    return false;
  };
  // A missing value reads as empty text. Cases that test v.empty() refuse both a missing and an
  // empty value, while cases that test !value pass an empty value on to their parser, which
  // decides.
  const std::string v = value ? value : "";
  // Shared by the counting options: a value from 0 to 1000000, false when the value is missing or
  // out of range.
  auto count = [&](int* out) {
    long n = 0;
    if (!value || !ParseNumber(v, 0, 1000000, &n)) return false;
    *out = static_cast<int>(n);
    return true;
  };
  long n = 0;
  switch (id) {
    case kHelp: o->help = true; return true;
    case kVersion: o->version = true; return true;
    case kInstant: o->pacing.fast = true; return true;
    case kVerbose: o->verbose = true; return true;
    case kMbLowerCase: o->modbus.lower_case = true; return true;
    case kSplit:
      if (!value || !ParseSplit(v, &o->pacing)) return bad("--split: N[:MS], N bytes from 1, MS from 0");
      return true;
    case kProtocol:
      if (!value) return bad("--protocol needs a name");
      // Only these five names pass; the string itself is stored and compared again when the engine
      // is built.
      if (v != "symax" && v != "gateway" && v != "rtu" && v != "ascii" && v != "tcp")
        return bad("unknown protocol '" + v + "' (known: symax, gateway, rtu, ascii, tcp)");
      o->protocol = v;
      return true;
    case kLink:
      if (v.empty()) return bad("--link needs a path");
      o->link = v;
      return true;
    case kVtm:
      if (v.empty()) return bad("--vtm needs a file");
      o->vtm = v;
      return true;
    case kActual:
      if (!value) return bad("--actual needs a list");
      // actual_given is set before the list is checked, but a bad list fails the whole parse
      // anyway. A later --actual replaces an earlier one because of the clear. "intended" and
      // "none" both leave actual empty, and only "intended" sets actual_from_intended, so "none"
      // means an empty layout.
      o->actual_given = true;
      o->actual_from_intended = v == "intended";
      o->actual.clear();
      // ParseWords runs only for a real list, and more than 256 words is refused.
      if (v != "intended" && v != "none" && (!ParseWords(v, &o->actual) || o->actual.size() > 256))
        return bad("--actual: '" + v + "' is not a list of at most 256 words");
      return true;
    case kSet:
    case kSetInput: {
      std::pair<int, std::vector<std::uint16_t>> preset;
      if (!value || !ParsePreset(v, &preset))
        return bad(OptionName(id) + ": expected REG=VALUE[,VALUE...] within registers 1..16384");
      (id == kSet ? o->holding_presets : o->input_presets).push_back(preset);
      return true;
    }
    case kDescription:
      if (!value) return bad("--description needs a text");
      // The limit counts the string's bytes. An empty text is accepted and leaves the built-in
      // description in use.
      if (v.size() > 20) return bad("--description: at most 20 characters");
      o->description = v;
      return true;
    case kPortNumber:
      if (!value || !ParseNumber(v, 0, 9, &n)) return bad("--port-number: 0 to 9");
      o->port_number = static_cast<int>(n);
      return true;
    case kCheck:
      if (!value) return bad("--check needs bcc or crc");
      if (v == "bcc") o->check = symax::CheckMode::Bcc;
      else if (v == "crc") o->check = symax::CheckMode::Crc;
      else return bad("--check: bcc or crc, not '" + v + "'");
      return true;
    case kBaud:
      if (!value || !ParseNumber(v, 50, 4000000, &n)) return bad("--baud: a rate from 50 up");
      o->pacing.baud = static_cast<int>(n);
      return true;
    case kParity:
      if (!value) return bad("--parity needs even, odd or none");
      // Only the character length matters for pacing: 10 bits without parity, 11 with either
      // parity. Which parity is not stored.
      if (v == "none") o->pacing.bits_per_char = 10;
      else if (v == "even" || v == "odd") o->pacing.bits_per_char = 11;
      else return bad("--parity: even, odd or none, not '" + v + "'");
      return true;
    case kLog:
      if (v.empty()) return bad("--log needs a file (- for standard error)");
      o->log = v;
      return true;
    case kFaultEvery: {
      const std::size_t colon = v.find(':');
      long every = 0, burst = 1;
      // With no value v is empty, so the find is harmless and the !value test fails first. "100:3"
      // gives every 100 and burst 3, and "100" keeps burst 1.
      if (!value || !ParseNumber(v.substr(0, colon), 1, 1000000000, &every) ||
          (colon != std::string::npos && !ParseNumber(v.substr(colon + 1), 1, 1000, &burst)))
        return bad("--fault-every: N or N:K, N from 1, K 1 to 1000");
      o->faults.every = static_cast<int>(every);
      o->faults.burst = static_cast<int>(burst);
      return true;
    }
    case kAddress:
      if (!value || !ParseNumber(v, 0, 255, &n)) return bad("--address: 0 to 255");
      o->modbus.address = static_cast<int>(n);
      return true;
    case kTcpHost:
      if (v.empty()) return bad("--tcp-host needs an address");
      o->modbus.tcp_host = v;
      return true;
    case kTcpPort:
      if (!value || !ParseNumber(v, 0, 65535, &n)) return bad("--tcp-port: 0 to 65535");
      o->modbus.tcp_port = static_cast<int>(n);
      return true;
    case kMbException:
      if (!value || !ParseNumber(v, 1, 255, &n)) return bad("--mb-exception: a code from 1 to 255");
      o->modbus.exception = static_cast<int>(n);
      return true;
  }
  // The rest take a count of frames or replies to spoil.
  int* target = id == kBusy              ? &o->faults.busy
                : id == kNak             ? &o->faults.nak
                : id == kIgnore          ? &o->faults.ignore
                : id == kGarbage         ? &o->gateway_faults.garbage
                : id == kErrorReply      ? &o->gateway_faults.error
                : id == kHalfLine        ? &o->gateway_faults.half
                : id == kMbOtherAddress  ? &o->modbus.other_address
                : id == kMbBadCheck      ? &o->modbus.bad_check
                : id == kMbStale         ? &o->modbus.stale
                : id == kMbClose         ? &o->modbus.close
                : id == kMbReset         ? &o->modbus.reset
                : id == kMbEchoRegister  ? &o->modbus.echo_register
                : id == kMbEchoCount     ? &o->modbus.echo_count
                : id == kMbEchoFunction  ? &o->modbus.echo_function
                : id == kMbCutException  ? &o->modbus.cut_exception
                                         : nullptr;
  // Every case in the switch returns, so only the counting options reach here. A code matched
  // nowhere gets a null target and the same "needs a count" message.
  if (!target || !count(target)) return bad(OptionName(id) + " needs a count");
  return true;
}

}  // namespace

// Fills *o in place, so options seen before a bad one stay set. error may be null, in which case
// messages go to a local string.
bool ParseOptions(int argc, char** argv, SimOptions* o, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  // getopt keeps its place in globals: start from the first argument on
  // every call (0 also resets GNU getopt's inner state), say nothing on
  // its own, stop at the first word that is not an option ("+") and tell
  // a missing value (":") from an unknown option ("?").
  optind = 0;
  opterr = 0;
  int id;
  while ((id = getopt_long(argc, argv, "+:h", kLongOptions, nullptr)) != -1) {
    if (id == ':') {
      // A value-taking option at the end of the line: its own message.
      Apply(optopt, nullptr, o, error);
      return false;
    }
    if (id == '?') {
      // The word before optind tells the cases apart. A word without "--" is an unknown short
      // option such as "-x". A long option with nonzero optopt was given a value it takes none of,
      // as in "--verbose=1". Otherwise the long name is unknown and is shown up to any '=', so
      // "--foo=3" reports '--foo'.
      const std::string word = argv[optind - 1];
      if (word.rfind("--", 0) != 0)
        *error = Unknown(OptionName(optopt));
      else if (optopt)
        *error = OptionName(optopt) + " takes no value";
      else
        *error = Unknown(word.substr(0, word.find('=')));
      return false;
    }
    // A false from Apply has already set the message; parsing ends there.
    if (!Apply(id, optarg, o, error)) return false;
  }
  // With "+" getopt_long stops at the first non-option word, so any word left over, e.g. "vantsim
  // foo", is reported as unknown.
  if (optind < argc) {
    *error = Unknown(argv[optind]);
    return false;
  }
  return true;
}

}  // namespace vantsim
