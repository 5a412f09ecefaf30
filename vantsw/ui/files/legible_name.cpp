#include "vantsw/ui/files/legible_name.h"

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes a sequence starting with `lead` spans; 1 for a byte that cannot
// start one (a stray continuation byte or an invalid lead).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

}  // namespace

std::string LegibleName(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      shown += name[i++];
      continue;
    }
    // A sequence cut short (a name in another encoding) takes only the
    // bytes that belong to it, so the next character is not swallowed.
    const std::size_t length = SequenceLength(c);
    std::size_t used = 1;
    while (used < length && i + used < name.size() &&
           IsContinuation(static_cast<unsigned char>(name[i + used])))
      ++used;
    shown += '?';
    i += used;
  }
  return shown;
}
