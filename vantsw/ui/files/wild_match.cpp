#include "vantsw/ui/files/wild_match.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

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

// The matcher is deterministic except at '*', which may take any run of
// the name. Trying every run recursively costs time exponential in the
// number of stars ("**********X" against 30 letters); instead each pair
// (pattern position, name position) is decided once and remembered, so a
// match costs at most pattern length x name length steps.
class Matcher {
 public:
  Matcher(const char* pattern, const char* name)
      : p_(pattern), s_(name), plen_(std::strlen(pattern)), slen_(std::strlen(name)),
        match_((plen_ + 1) * (slen_ + 1), kUnknown),
        star_((plen_ + 1) * (slen_ + 1), kUnknown) {}

  bool Match(size_t pi, size_t si) {
    std::int8_t& memo = match_[pi * (slen_ + 1) + si];
    if (memo == kUnknown) memo = Decide(pi, si) ? kYes : kNo;
    return memo == kYes;
  }

 private:
  static constexpr std::int8_t kUnknown = -1, kNo = 0, kYes = 1;

  // A '*' at pi taking the name from si on: the rest of the pattern must
  // match at si or at some later position.
  bool StarFrom(size_t pi, size_t si) {
    std::int8_t& memo = star_[pi * (slen_ + 1) + si];
    if (memo == kUnknown)
      memo = (Match(pi + 1, si) || (si < slen_ && StarFrom(pi, si + 1))) ? kYes : kNo;
    return memo == kYes;
  }

  // One step at (pi, si); the rest of the match goes through Match, so every
  // pair is decided once.
  bool Decide(size_t pi, size_t si) {
    const char* p = p_ + pi;
    const char* s = s_ + si;
    if (*p == 0) return *s == 0;
    if (*p == *s) return Match(pi + 1, si + 1);
    switch (*p) {
      case '=':
        return *s != 0 && Match(pi + 1, si + 1);
      case '#':
        return IsDigit(*s) && Match(pi + 1, si + 1);
      case '?':
        return IsLetter(*s) && Match(pi + 1, si + 1);
      case '*':
        return StarFrom(pi, si);
      case '[': {
        if (*s == 0) return false;
        const char* q = p + 1;
        if (!MatchClass(q, static_cast<unsigned char>(*s)) || q == nullptr) return false;
        return Match(static_cast<size_t>(q - p_), si + 1);
      }
      case '(': {
        if (!IsDigit(*s)) return false;
        std::uint64_t n = ReadNumber(s);
        const char* q = p + 1;
        if (!MatchNumberList(q, n) || q == nullptr) return false;
        return Match(static_cast<size_t>(q - p_), static_cast<size_t>(s - s_));
      }
      default:
        return false;
    }
  }

  const char* p_;
  const char* s_;
  size_t plen_, slen_;
  std::vector<std::int8_t> match_, star_;
};

}  // namespace

int WildMatch(const char* pattern, const char* name) {
  return Matcher(pattern, name).Match(0, 0) ? 1 : 0;
}
