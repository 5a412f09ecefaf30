// XSVF streams: the walk that decides whether a CPLD update may start.
#include <string>

#include "common/loader/xsvf.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  bool ok = loader::CheckXsvfStream(data, size, &why);
  fuzz::Check(ok == why.empty(), "a refusal always says why");
  return 0;
}
