#include "vantsim/sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantsim {

namespace {

bool ParseNumber(const std::string& text, long min, long max, long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);  // 0x.. for hex
  if (errno || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

bool ParseWords(const std::string& text, std::vector<std::uint16_t>* words) {
  words->clear();
  std::size_t start = 0;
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
  if (eq == std::string::npos || !ParseNumber(text.substr(0, eq), 1, 16384, &reg)) return false;
  if (!ParseWords(text.substr(eq + 1), &out->second)) return false;
  if (reg + static_cast<long>(out->second.size()) - 1 > 16384) return false;
  out->first = static_cast<int>(reg);
  return true;
}

// N[:MS]
bool ParseSplit(const std::string& text, Pacing* pacing) {
  const std::size_t colon = text.find(':');
  long bytes = 0, ms = 20;
  if (!ParseNumber(text.substr(0, colon), 1, 100000, &bytes)) return false;
  if (colon != std::string::npos && !ParseNumber(text.substr(colon + 1), 0, 60000, &ms)) return false;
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

bool ParseOptions(int argc, char** argv, SimOptions* o, std::string* error) {
  auto bad = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    auto next = [&](std::string* out) {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    auto count = [&](int* out) {
      std::string v;
      long n = 0;
      if (!next(&v) || !ParseNumber(v, 0, 1000000, &n)) return false;
      *out = static_cast<int>(n);
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--fast" || arg == "--instant") {
      o->pacing.fast = true;
    } else if (arg == "--split") {
      if (!next(&v) || !ParseSplit(v, &o->pacing)) return bad("--split: N[:MS], N bytes from 1, MS from 0");
    } else if (arg == "--verbose") {
      o->verbose = true;
    } else if (arg == "--protocol") {
      if (!next(&v)) return bad("--protocol needs a name");
      if (v != "symax" && v != "gateway" && v != "rtu" && v != "ascii" && v != "tcp")
        return bad("unknown protocol '" + v + "' (known: symax, gateway, rtu, ascii, tcp)");
      o->protocol = v;
    } else if (arg == "--link") {
      if (!next(&o->link) || o->link.empty()) return bad("--link needs a path");
    } else if (arg == "--vtm") {
      if (!next(&o->vtm) || o->vtm.empty()) return bad("--vtm needs a file");
    } else if (arg == "--actual") {
      if (!next(&v)) return bad("--actual needs a list");
      o->actual_given = true;
      o->actual_from_intended = v == "intended";
      o->actual.clear();
      if (v != "intended" && v != "none" && (!ParseWords(v, &o->actual) || o->actual.size() > 256))
        return bad("--actual: '" + v + "' is not a list of at most 256 words");
    } else if (arg == "--set" || arg == "--set-input") {
      std::pair<int, std::vector<std::uint16_t>> preset;
      if (!next(&v) || !ParsePreset(v, &preset))
        return bad(arg + ": expected REG=VALUE[,VALUE...] within registers 1..16384");
      (arg == "--set" ? o->holding_presets : o->input_presets).push_back(preset);
    } else if (arg == "--description") {
      if (!next(&o->description)) return bad("--description needs a text");
      if (o->description.size() > 20) return bad("--description: at most 20 characters");
    } else if (arg == "--port-number") {
      long n = 0;
      if (!next(&v) || !ParseNumber(v, 0, 9, &n)) return bad("--port-number: 0 to 9");
      o->port_number = static_cast<int>(n);
    } else if (arg == "--check") {
      if (!next(&v)) return bad("--check needs bcc or crc");
      if (v == "bcc") o->check = symax::CheckMode::Bcc;
      else if (v == "crc") o->check = symax::CheckMode::Crc;
      else return bad("--check: bcc or crc, not '" + v + "'");
    } else if (arg == "--baud") {
      long n = 0;
      if (!next(&v) || !ParseNumber(v, 50, 4000000, &n)) return bad("--baud: a rate from 50 up");
      o->pacing.baud = static_cast<int>(n);
    } else if (arg == "--parity") {
      if (!next(&v)) return bad("--parity needs even, odd or none");
      if (v == "none") o->pacing.bits_per_char = 10;
      else if (v == "even" || v == "odd") o->pacing.bits_per_char = 11;
      else return bad("--parity: even, odd or none, not '" + v + "'");
    } else if (arg == "--log") {
      if (!next(&o->log) || o->log.empty()) return bad("--log needs a file (- for standard error)");
    } else if (arg == "--busy") {
      if (!count(&o->faults.busy)) return bad("--busy needs a count");
    } else if (arg == "--nak") {
      if (!count(&o->faults.nak)) return bad("--nak needs a count");
    } else if (arg == "--ignore") {
      if (!count(&o->faults.ignore)) return bad("--ignore needs a count");
    } else if (arg == "--fault-every") {
      const bool ok = next(&v) && [&] {
        const std::size_t colon = v.find(':');
        long every = 0, burst = 1;
        if (!ParseNumber(v.substr(0, colon), 1, 1000000000, &every)) return false;
        if (colon != std::string::npos && !ParseNumber(v.substr(colon + 1), 1, 1000, &burst)) return false;
        o->faults.every = static_cast<int>(every);
        o->faults.burst = static_cast<int>(burst);
        return true;
      }();
      if (!ok) return bad("--fault-every: N or N:K, N from 1, K 1 to 1000");
    } else if (arg == "--garbage") {
      if (!count(&o->gateway_faults.garbage)) return bad("--garbage needs a count");
    } else if (arg == "--error-reply") {
      if (!count(&o->gateway_faults.error)) return bad("--error-reply needs a count");
    } else if (arg == "--half-line") {
      if (!count(&o->gateway_faults.half)) return bad("--half-line needs a count");
    } else if (arg == "--address") {
      long n = 0;
      if (!next(&v) || !ParseNumber(v, 0, 255, &n)) return bad("--address: 0 to 255");
      o->modbus.address = static_cast<int>(n);
    } else if (arg == "--tcp-host") {
      if (!next(&o->modbus.tcp_host) || o->modbus.tcp_host.empty()) return bad("--tcp-host needs an address");
    } else if (arg == "--tcp-port") {
      long n = 0;
      if (!next(&v) || !ParseNumber(v, 0, 65535, &n)) return bad("--tcp-port: 0 to 65535");
      o->modbus.tcp_port = static_cast<int>(n);
    } else if (arg == "--mb-exception") {
      long n = 0;
      if (!next(&v) || !ParseNumber(v, 1, 255, &n)) return bad("--mb-exception: a code from 1 to 255");
      o->modbus.exception = static_cast<int>(n);
    } else if (arg == "--mb-lower-case") {
      o->modbus.lower_case = true;
    } else if (arg == "--mb-other-address" || arg == "--mb-bad-check" || arg == "--mb-stale" ||
               arg == "--mb-close" || arg == "--mb-reset" || arg == "--mb-echo-register" ||
               arg == "--mb-echo-count" || arg == "--mb-echo-function" || arg == "--mb-cut-exception") {
      int* target = arg == "--mb-other-address"   ? &o->modbus.other_address
                    : arg == "--mb-bad-check"     ? &o->modbus.bad_check
                    : arg == "--mb-stale"         ? &o->modbus.stale
                    : arg == "--mb-close"         ? &o->modbus.close
                    : arg == "--mb-reset"         ? &o->modbus.reset
                    : arg == "--mb-echo-register" ? &o->modbus.echo_register
                    : arg == "--mb-echo-count"    ? &o->modbus.echo_count
                    : arg == "--mb-echo-function" ? &o->modbus.echo_function
                                                  : &o->modbus.cut_exception;
      if (!count(target)) return bad(arg + " needs a count");
    } else {
      return bad("unknown option '" + std::string(argv[i]) + "' (try --help)");
    }
  }
  return true;
}

}  // namespace vantsim
