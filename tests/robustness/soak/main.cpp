// The full robustness runs, with their figures printed (scripts/soak runs
// them all). Arguments are NAME=VALUE after the run's name:
//
//   robustness_soak noise [transfers=10000] [rate=0.001] [check=crc|bcc] [paced=0|1] [seed=1]
//   robustness_soak long  [reads=100000] [every=1000] [burst=9] [paced=0|1]
//   robustness_soak kills [count=1000] [kind=config|setup|veldt|all] [seed=1]
//
// Exit status 1 when a run found a fault (a wrong value accepted in CRC
// mode, a failure without text, a buffer shortage, a damaged file).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/robustness/kit/kill_runs.h"
#include "tests/robustness/kit/link_runs.h"

namespace {

using robustness::RunKills;

// Collects NAME=VALUE words from argv[2] on, since argv[1] is the run's name. A word without '='
// is ignored, and a repeated name keeps its last value. The split is at the first '=', so
// "rate=1e-3" becomes {"rate", "1e-3"}, and any further '=' stays in the value.
std::map<std::string, std::string> Arguments(int argc, char** argv) {
  std::map<std::string, std::string> a;
  for (int i = 2; i < argc; ++i) {
    std::string s = argv[i];
    const auto eq = s.find('=');
    if (eq != std::string::npos) a[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return a;
}

// An absent name gives the fallback. A present value goes through atof, so a word that is not a
// number, such as "x", reads as 0. Callers that cast to int truncate, so "transfers=2.9" gives 2.
double Get(const std::map<std::string, std::string>& a, const char* name, double fallback) {
  const auto it = a.find(name);
  return it == a.end() ? fallback : std::atof(it->second.c_str());
}

// One line per distinct failure text with its count, in the map's sorted order of the texts.
void PrintTexts(const std::map<std::string, int>& texts) {
  for (const auto& [text, n] : texts) std::printf("  %6d x \"%s\"\n", n, text.c_str());
}

int Noise(const std::map<std::string, std::string>& a) {
  robustness::NoiseRunOptions o;
  o.transfers = static_cast<int>(Get(a, "transfers", 10000));
  o.rate = Get(a, "rate", 1e-3);
  // CRC is chosen unless check is exactly "bcc", so a misspelt value such as "check=bc" still runs
  // CRC.
  o.crc = a.count("check") == 0 || a.at("check") != "bcc";
  o.paced = Get(a, "paced", 0) != 0;
  o.seed = static_cast<std::uint64_t>(Get(a, "seed", 1));
  const auto r = robustness::RunNoiseTransfers(o);
  // The comma operator prints the setup error and then returns 2, which keeps a run that could not
  // start apart from one that found a fault (1).
  if (!r.setup_error.empty()) return std::fprintf(stderr, "noise: %s\n", r.setup_error.c_str()), 2;
  std::printf("noise: %s, byte error rate %g, %s module, seed %llu\n", o.crc ? "CRC" : "BCC", o.rate,
              o.paced ? "paced" : "instant", static_cast<unsigned long long>(o.seed));
  // Failures are split into those with a text (failed minus textless_failures) and, on the next
  // lines, those without.
  std::printf("  transfers %d: %d succeeded, %d failed with a text, %d wrong values accepted\n", r.transfers,
              r.succeeded, r.failed - r.textless_failures, r.wrong_accepted);
  std::printf("  bytes on the line %llu: %llu flipped, %llu dropped, %llu doubled\n",
              static_cast<unsigned long long>(r.noise.bytes), static_cast<unsigned long long>(r.noise.flipped),
              static_cast<unsigned long long>(r.noise.dropped), static_cast<unsigned long long>(r.noise.doubled));
  std::printf("  failures without text %d, partial counts %d, %.1f s\n", r.textless_failures, r.partial_counts,
              r.seconds);
  // The share of accepted transfers that carried an undetected error, with short counts counted as
  // accepted. For example, 3 wrong values and 2 short counts among 9995 successes: 5 / 9997 ≈
  // 5.00e-04.
  if (r.succeeded > 0)
    std::printf("  undetected errors: %d wrong values and %d short counts in %d accepted transfers (%.2e)\n",
                r.wrong_accepted, r.partial_counts, r.succeeded + r.partial_counts,
                static_cast<double>(r.wrong_accepted + r.partial_counts) / (r.succeeded + r.partial_counts));
  for (const auto& w : r.wrong_examples) std::printf("  e.g. %s\n", w.c_str());
  PrintTexts(r.failure_texts);
  // Wrong values and short counts that pass an 8-bit checksum are what the
  // BCC runs measure, not faults.
  const bool fault = r.textless_failures || (o.crc && (r.partial_counts || r.wrong_accepted));
  return fault ? 1 : 0;
}

// Same shape as Noise: options from the arguments, one run, exit 2 on a setup error, figures
// printed, then 1 if any fault counter is non-zero.
int Long(const std::map<std::string, std::string>& a) {
  robustness::LongRunOptions o;
  o.reads = static_cast<int>(Get(a, "reads", 100000));
  o.fault_every = static_cast<int>(Get(a, "every", 1000));
  o.fault_burst = static_cast<int>(Get(a, "burst", 9));
  o.paced = Get(a, "paced", 0) != 0;
  const auto r = robustness::RunLongReads(o);
  if (!r.setup_error.empty()) return std::fprintf(stderr, "long: %s\n", r.setup_error.c_str()), 2;
  std::printf("long run: %d reads, a fault every %d frames (%d frames long), %s module\n", r.reads, o.fault_every,
              o.fault_burst, o.paced ? "paced" : "instant");
  std::printf("  %d succeeded, %d failed, %d faults begun, %d wrong values\n", r.succeeded, r.failed,
              r.faults_started, r.wrong_values);
  std::printf("  buffer shortages %d, failures without text %d, failures right after a failure %d (most in a row %d)\n",
              r.shortages, r.textless_failures, r.failed_after_failure, r.longest_failure_run);
  std::printf("  free buffers between reads %d..%d (after the first read %d); buffers made %zu -> %zu\n",
              r.pool_min, r.pool_max, r.pool_after_first, r.buffers_made_after_first, r.buffers_made_at_end);
  std::printf("  resident memory %ld kB after warm-up, %ld kB halfway, %ld kB at the end; %.1f s\n",
              r.rss_kb_after_warmup, r.rss_kb_halfway, r.rss_kb_at_end, r.seconds);
  PrintTexts(r.failure_texts);
  // Any buffer shortage, silent failure, failure straight after another failure or wrong value is
  // a fault, and so is any change in the number of buffers made after the first read.
  const bool fault = r.shortages || r.textless_failures || r.failed_after_failure || r.wrong_values ||
                     r.buffers_made_at_end != r.buffers_made_after_first;
  return fault ? 1 : 0;
}

// Runs the kill test once per kind, each with the same seed. "all" means config and setup, plus
// veldt only in a Qt build.
int Kills(const std::map<std::string, std::string>& a) {
  const int count = static_cast<int>(Get(a, "count", 1000));
  const std::string kind = a.count("kind") ? a.at("kind") : "all";
  std::vector<std::string> kinds = {"config", "setup"};
#if VANT_WITH_QT
  kinds.push_back("veldt");
#endif
  // An explicit kind replaces the whole list. It is passed on unchecked, so an unknown name is
  // left for RunKills to report.
  if (kind != "all") kinds = {kind};
  int status = 0;
  for (const auto& k : kinds) {
    const auto r = RunKills(ROBUSTNESS_SAVE_LOOP, k, count, static_cast<std::uint64_t>(Get(a, "seed", 1)));
    if (!r.setup_error.empty()) {
      std::fprintf(stderr, "kills %s: %s\n", k.c_str(), r.setup_error.c_str());
      // A setup error gives 2 and the loop moves on to the remaining kinds, so one broken kind
      // does not hide the others' figures.
      status = 2;
      continue;
    }
    std::printf("kills %-6s: %d kills, whole %d (old %d, new %d), missing %d, empty %d, mixed %d; "
                "stray files left %d\n",
                k.c_str(), r.kills, r.old_or_new, r.version_a, r.version_b, r.missing, r.empty, r.mixed,
                r.leftover_temp_files);
    // Any kill that left neither the old nor the new version counts as a fault. The first non-zero
    // status is kept, so a 1 never overwrites an earlier 2 and a later 2 replaces a 1.
    if (r.old_or_new != r.kills) status = status ? status : 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a run name, run is empty and falls through to the usage text. The arguments are parsed
  // before the dispatch either way.
  const std::string run = argc > 1 ? argv[1] : "";
  const auto a = Arguments(argc, argv);
  if (run == "noise") return Noise(a);
  if (run == "long") return Long(a);
  if (run == "kills") return Kills(a);
  std::fprintf(stderr, "usage: %s noise|long|kills [NAME=VALUE...]\n", argv[0]);
  return 2;
}
