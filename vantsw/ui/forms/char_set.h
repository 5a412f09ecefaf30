// Sets of byte values built from short range strings ("0-9A-F", " -~").
// Line entry uses them for the characters a field accepts and for the
// key codes that end an entry, so both are written the same way.
#pragma once

#include <bitset>

#include "vantsw/ui/keys.h"

// Characters: a command key is never a member, whatever its code.
struct CharSet {
  std::bitset<256> bits;

  bool Has(unsigned char c) const { return bits.test(c); }
  bool Has(int key) const { return IsCharacterKey(key) && bits.test(static_cast<unsigned>(key)); }
};

// Keys, from a range string of one-byte key codes (KeyFromCode): a byte
// from 0x80 up names a command key ("\x8a" is Down), so a code page
// character is never a member however it is typed.
struct KeySet {
  CharSet codes;

  bool Has(int key) const {
    if (key >= 0 && key < 0x80) return codes.Has(key);
    return key >= kKeyBase + 0x80 && key < kKeyBase + 0x100 && codes.bits.test(static_cast<unsigned>(key - kKeyBase));
  }
};

// Every character of `range` is a member; "a-z" adds the whole run a..z
// (by byte value, both ends) when the second end is not below the first;
// a backwards run such as "9-0" adds only its two ends; a '-' at the end
// is an ordinary member. `set` is cleared first. A null range gives an
// empty set.
void BuildCharSet(const char* range, CharSet& set);
void BuildKeySet(const char* range, KeySet& set);
