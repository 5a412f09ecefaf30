// veldt's command line held as one text: the splitting into words (quotes,
// blanks, control characters), then the parse into settings.
#include <string>

#include "fuzz_input.h"
#include "veldt/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = veldt::SplitCommandLine(text);
  veldt::VeldtSettings saved;
  saved.port_name = "/dev/ttyS0";
  veldt::CommandLine cl = veldt::ParseCommandLine(words, saved);
  fuzz::Check(cl.settings.retries >= veldt::kMinRetries && cl.settings.retries <= veldt::kMaxRetries,
              "retries stay within their bounds");
  if (cl.outcome == veldt::CommandLine::Outcome::Error)
    fuzz::Check(!cl.message.empty(), "a refusal says why");
  for (const std::string& w : words)
    fuzz::Check(w.find('"') == std::string::npos, "quotes never reach a word");
  return 0;
}
