// File-name patterns: any pattern against any name, both up to the first
// zero byte of their half of the input. Must end, quickly, with 0 or 1.
#include <string>

#include "fuzz_input.h"
#include "vantsw/ui/files/wild_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // File names end at 255 bytes; longer inputs only make each run slower
  // (the match costs pattern x name steps) without new paths.
  if (size > 1024) return 0;
  const size_t half = size / 2;
  std::string pattern(reinterpret_cast<const char*>(data), half);
  std::string name(reinterpret_cast<const char*>(data) + half, size - half);
  int r = WildMatch(pattern.c_str(), name.c_str());
  fuzz::Check(r == 0 || r == 1, "WildMatch returns 0 or 1");
  // A pattern always matches itself when it holds no special character.
  if (pattern.find_first_of("=#?*[(") == std::string::npos)
    fuzz::Check(WildMatch(pattern.c_str(), pattern.c_str()) == 1, "plain pattern matches itself");
  return 0;
}
