/*
 * Turns a range string into a 256-bit membership set, one bit per byte value; BuildKeySet fills a
 * KeySet's inner CharSet the same way.
 */
#include "vantsw/ui/forms/char_set.h"

void BuildCharSet(const char* range, CharSet& set) {
  set.bits.reset();
  if (range == nullptr) return;
  const auto* s = reinterpret_cast<const unsigned char*>(range);
  while (*s != 0) {
    unsigned char low = s[0];
    // A '-' directly before the terminator is not a range: the character before it is added alone,
    // then the '-' itself on the next step.
    if (s[1] == '-' && s[2] != 0) {
      unsigned char high = s[2];
      if (high >= low) {
        for (unsigned c = low; c <= high; ++c) set.bits.set(c);
      } else {
        // Written backwards: keep only the two characters named.
        set.bits.set(low);
        set.bits.set(high);
      }
      s += 3;
    } else {
      set.bits.set(low);
      s += 1;
    }
  }
}

void BuildKeySet(const char* range, KeySet& set) { BuildCharSet(range, set.codes); }
