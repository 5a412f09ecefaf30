// Long register-transfer runs of a Sy/Max link against the simulated
// module, with what they found counted rather than asserted, so that the
// tests (short runs) and the soak program (the full counts) share them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "noise_proxy.h"

namespace robustness {

struct NoiseRunOptions {
  int transfers = 1000;
  bool crc = true;
  double rate = 1e-3;  // per byte and direction
  std::uint64_t seed = 1;
  bool paced = false;  // the module spends the line time (else instant)
  int baud = 115200;
  int timeout_steps = 50;  // reply timeout, 10 ms steps
};

struct NoiseRunResult {
  int transfers = 0, succeeded = 0, failed = 0;
  int wrong_accepted = 0;      // transfers that returned success with a wrong value
  int textless_failures = 0;   // failures without a text of their own
  int partial_counts = 0;      // results neither 0 nor the count asked for (not in failed)
  std::map<std::string, int> failure_texts;
  std::vector<std::string> wrong_examples;  // the first few, for the report
  NoiseCounters noise;
  double seconds = 0;
  std::string setup_error;  // the run could not start
};

// Reads of preset registers, writes of random values to a scratch block and
// reads of that block, in turn, through a NoiseProxy. A value read is
// wrong unless it is the preset one, or for the scratch block the last
// value written or the value of a failed write after it (which may or may
// not have reached the module).
NoiseRunResult RunNoiseTransfers(const NoiseRunOptions& options);

struct LongRunOptions {
  int reads = 100000;
  int fault_every = 1000;  // good frames between the module's faults
  int fault_burst = 9;     // frames each fault lasts: the link's 8 retries and one
  bool paced = false;
  int baud = 115200;
  int timeout_steps = 50;
};

struct LongRunResult {
  int reads = 0, succeeded = 0, failed = 0, wrong_values = 0;
  int textless_failures = 0;
  int failed_after_failure = 0;  // a failure right after a failure
  int longest_failure_run = 0;   // most failures in a row
  int shortages = 0;             // "Buffer shortage" texts
  std::map<std::string, int> failure_texts;
  int faults_started = 0;        // by the module, at the end
  int pool_after_first = 0, pool_min = 0, pool_max = 0;  // free buffers between reads
  std::size_t buffers_made_after_first = 0, buffers_made_at_end = 0;
  long rss_kb_after_warmup = 0, rss_kb_halfway = 0, rss_kb_at_end = 0;
  double seconds = 0;
  std::string setup_error;
};

// Reads of preset registers straight over the module's pty, the module
// running --fault-every.
LongRunResult RunLongReads(const LongRunOptions& options);

// Resident set size of this process in kB (0 when unknown).
long ResidentKb();

}  // namespace robustness
