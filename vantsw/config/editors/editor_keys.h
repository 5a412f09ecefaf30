#pragma once
// Pieces shared by the layout and map editors: their exit keys and the rule
// that keeps the current entry on the 12-line list.

#include <string>

namespace vantsw::config {

// Twelve entries are visible; returns true when top moved.
inline bool KeepVisible(int current, int& top) {
  const int old = top;
  if (current - top > 12) top = current - 12;
  if (top >= current) top = current - 1;
  return top != old;
}

// Decimal text of a number field, parsed after the entry; empty text is 0.
inline unsigned long FieldNumber(const char* text) {
  unsigned long v = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
  return v;
}

}  // namespace vantsw::config
