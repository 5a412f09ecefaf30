#include "vantsw/ui/files/wild_match.h"

#include <cstdint>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads a decimal number, saturating instead of wrapping so that a very
// long run of digits never compares as a small number.
std::uint64_t ReadNumber(const char*& s) {
  std::uint64_t v = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; IsDigit(*s); ++s) {
    unsigned d = static_cast<unsigned>(*s - '0');
    v = (v > (kMax - d) / 10) ? kMax : v * 10 + d;
  }
  return v;
}

// One character against "[...]"; `p` points after '['. On return `p`
// points after ']', or is null when the class is not closed.
bool MatchClass(const char*& p, unsigned char c) {
  bool found = false;
  while (*p != ']') {
    if (*p == 0) {
      p = nullptr;
      return false;
    }
    unsigned char low = static_cast<unsigned char>(p[0]);
    if (p[1] == '-' && p[2] != ']' && p[2] != 0) {
      unsigned char high = static_cast<unsigned char>(p[2]);
      if (c >= low && c <= high) found = true;
      p += 3;
    } else {
      if (c == low) found = true;
      p += 1;
    }
  }
  ++p;
  return found;
}

// The number N against "(...)"; `p` points after '('. On return `p`
// points after ')', or is null when the list is not closed or malformed.
bool MatchNumberList(const char*& p, std::uint64_t n) {
  bool found = false;
  for (;;) {
    bool haveLow = IsDigit(*p);
    std::uint64_t low = haveLow ? ReadNumber(p) : 0;
    if (*p == '-') {
      ++p;
      bool bounded = IsDigit(*p);
      std::uint64_t high = bounded ? ReadNumber(p) : std::numeric_limits<std::uint64_t>::max();
      if (n >= low && n <= high) found = true;
    } else if (haveLow && n == low) {
      found = true;
    }
    if (*p == ',') {
      ++p;
    } else if (*p == ')') {
      ++p;
      return found;
    } else {
      p = nullptr;
      return false;
    }
  }
}

bool Match(const char* p, const char* s) {
  while (*p != 0) {
    if (*p == *s) {
      ++p;
      ++s;
      continue;
    }
    switch (*p) {
      case '=':
        if (*s == 0) return false;
        break;
      case '#':
        if (!IsDigit(*s)) return false;
        break;
      case '?':
        if (!IsLetter(*s)) return false;
        break;
      case '*':
        for (const char* from = s;; ++from) {
          if (Match(p + 1, from)) return true;
          if (*from == 0) return false;
        }
      case '[': {
        if (*s == 0) return false;
        const char* q = p + 1;
        if (!MatchClass(q, static_cast<unsigned char>(*s)) || q == nullptr) return false;
        p = q;
        ++s;
        continue;
      }
      case '(': {
        if (!IsDigit(*s)) return false;
        std::uint64_t n = ReadNumber(s);
        const char* q = p + 1;
        if (!MatchNumberList(q, n) || q == nullptr) return false;
        p = q;
        continue;
      }
      default:
        return false;
    }
    ++p;
    ++s;
  }
  return *s == 0;
}

}  // namespace

int WildMatch(const char* pattern, const char* name) {
  return Match(pattern, name) ? 1 : 0;
}
