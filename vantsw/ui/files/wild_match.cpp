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
// number of stars ("**********X" against 30 letters). Instead, for each star
// and each name position, whether the rest of the pattern matches somewhere
// from there on is decided once and remembered; between stars the match is
// a straight walk. A match so costs at most (stars + 1) x name length walks.
class Matcher {
 public:
  Matcher(const char* pattern, const char* name)
      : p_(pattern), s_(name), slen_(std::strlen(name)) {
    const size_t plen = std::strlen(pattern);
    star_index_.assign(plen, -1);
    int stars = 0;
    for (size_t i = 0; i < plen; ++i)
      if (pattern[i] == '*') star_index_[i] = stars++;
    memo_.assign(static_cast<size_t>(stars) * (slen_ + 1), kUnknown);
  }

  // The pattern from pi against the name from si.
  bool Match(size_t pi, size_t si) {
    const char* p = p_ + pi;
    const char* s = s_ + si;
    for (;;) {
      if (*p == 0) return *s == 0;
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
          return StarFrom(static_cast<size_t>(p - p_), static_cast<size_t>(s - s_));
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
  }

 private:
  static constexpr std::int8_t kUnknown = -1, kNo = 0, kYes = 1;

  // The star at pi taking the name from si: the rest of the pattern must
  // match at si or at some later position. The answer holds for every
  // position from si up to the one that decided it, so all of them are
  // remembered at once.
  bool StarFrom(size_t pi, size_t si) {
    std::int8_t* memo = &memo_[static_cast<size_t>(star_index_[pi]) * (slen_ + 1)];
    size_t j = si;
    std::int8_t answer = kNo;
    for (;; ++j) {
      if (memo[j] != kUnknown) {
        answer = memo[j];
        break;
      }
      if (Match(pi + 1, j)) {
        answer = kYes;
        break;
      }
      if (j == slen_) break;
    }
    for (size_t k = si; k <= j && k <= slen_; ++k) memo[k] = answer;
    return answer == kYes;
  }

  const char* p_;
  const char* s_;
  size_t slen_;
  std::vector<int> star_index_;
  std::vector<std::int8_t> memo_;
};

}  // namespace

int WildMatch(const char* pattern, const char* name) {
  return Matcher(pattern, name).Match(0, 0) ? 1 : 0;
}
