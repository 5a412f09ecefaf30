// Typed text of the form fields into a variable of exactly the size its type
// declares (heap-allocated, so a write past it is caught). First byte: the
// type, second: the field width; the rest is the typed text, at most width
// characters, as the line editor hands it over.
#include <algorithm>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "vantsw/ui/forms/data_types.h"

namespace {

// Bytes of the variable behind each type (text types: width + 1).
size_t VariableBytes(int type, int width) {
  switch (type) {
    case kTypeText: case kTypeDigitDash: case kTypeDigits: case kTypeDialString:
      return static_cast<size_t>(width) + 1;
    case kTypeChoice: case kTypeUShort: case kTypeShort: case kTypeState:
      return 2;
    case kTypePhone: return 11;
    case kTypeSsnText: return 10;
    case kTypeNumberList: return 2 * (1 + kNumberListMax);
    default: return 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int type = data[0] % 29;
  if (type == kTypeChoice || type == kTypeNone23 || type == kTypeNone27) return 0;
  const int width = 1 + data[1] % 40;
  const size_t typed = std::min<size_t>(size - 2, static_cast<size_t>(width));
  auto text = std::make_unique<char[]>(static_cast<size_t>(width) + 1);
  std::memcpy(text.get(), data + 2, typed);
  text[typed] = 0;
  const size_t bytes = VariableBytes(type, width);
  auto value = std::make_unique<unsigned char[]>(bytes);
  std::memset(value.get(), 0, bytes);
  int ok = ParseValue(value.get(), text.get(), type, width);
  fuzz::Check(ok == 0 || ok == 1, "ParseValue returns 0 or 1");
  // Whatever was stored must show again without overrunning the field.
  auto shown = std::make_unique<char[]>(static_cast<size_t>(width) + 1);
  FormatValue(shown.get(), value.get(), type, width);
  fuzz::Check(std::strlen(shown.get()) <= static_cast<size_t>(width), "shown text fits the field");
  return 0;
}
