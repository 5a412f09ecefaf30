// How a LoaderSession words and paces its exchanges. The downloader's own
// defaults are below; the utility's simpler download command sends each
// status command without a flush first, waits longer when it flushes, and
// asks each text query once.
#pragma once

namespace loader {

struct ExchangeStyle {
  // SendCommand: flush the input before the first attempt.
  bool flush_before_command = true;
  // Read timeout of the flush between attempts (and after a text reply).
  int retry_flush_ms = 100;
  // QueryModule: attempts (0: the run's retries), and a flush first.
  int query_attempts = 0;
  bool flush_before_query = false;
  // Shown when a labelled query gets no reply.
  const char* not_responding = "Module not responding.";
};

}  // namespace loader
