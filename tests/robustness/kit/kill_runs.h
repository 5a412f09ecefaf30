// Hard kills of a program that is saving a file: after each kill -9 the
// file must be one of the two versions the program alternates, whole.
#pragma once

#include <cstdint>
#include <string>

namespace robustness {

struct KillRunResult {
  int kills = 0;
  int old_or_new = 0;  // the file was one of the two versions, whole
  int missing = 0, empty = 0, mixed = 0;
  int version_a = 0, version_b = 0;
  int leftover_temp_files = 0;  // other files in the folder at the end
  std::string setup_error;
};

// kind: "config", "setup" or "veldt" (see save_loop/main.cpp). helper: the
// save-loop program. Each kill comes at a random moment after the helper
// says it is ready, up to max_delay_us later.
KillRunResult RunKills(const std::string& helper, const std::string& kind, int kills, std::uint64_t seed,
                       int max_delay_us = 30000);

}  // namespace robustness
