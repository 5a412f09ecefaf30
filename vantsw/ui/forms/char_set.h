// Sets of byte values built from short range strings ("0-9A-F", " -~").
// Line entry uses them for the characters a field accepts and for the
// key codes that end an entry, so both are written the same way.
#pragma once

#include <bitset>

struct CharSet {
  std::bitset<256> bits;

  bool Has(unsigned char c) const { return bits.test(c); }
  bool Has(int key) const { return key >= 0 && key < 256 && bits.test(static_cast<unsigned>(key)); }
};

// Every character of `range` is a member; "a-z" adds the whole run a..z
// (by byte value, both ends) when the second end is not below the first;
// a backwards run such as "9-0" adds only its two ends; a '-' at the end
// is an ordinary member. `set` is cleared first. A null range gives an
// empty set.
void BuildCharSet(const char* range, CharSet& set);
