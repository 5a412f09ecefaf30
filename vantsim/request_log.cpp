/*
 * Writes each request line, and in verbose mode each event prefixed "# ", to an optional file and
 * optionally into memory. One mutex serialises writers and readers of the kept lines.
 */
#include "vantsim/request_log.h"

namespace vantsim {

RequestLog::RequestLog(std::FILE* file, bool verbose, bool keep)
    : file_(file), verbose_(verbose), keep_(keep) {}

void RequestLog::Request(const std::string& line) { Put(line); }

void RequestLog::Event(const std::string& text) {
  if (verbose_) Put("# " + text);
}

void RequestLog::Put(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) {
    // One flush per line: a test reads the log while the simulator runs.
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
  }
  // Kept lines grow until Clear is called.
  if (keep_) lines_.push_back(line);
}

std::vector<std::string> RequestLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void RequestLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace vantsim
