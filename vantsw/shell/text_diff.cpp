#include "vantsw/shell/text_diff.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Past this many table cells the middle of the texts is shown as removed
// and added whole: still a correct diff, only a longer one.
constexpr std::size_t kMostCells = 16u << 20;

std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

enum class Op : char { kSame = ' ', kFrom = '-', kTo = '+' };

struct Edit {
  Op op;
  std::size_t from_line, to_line;  // the line of each text at this step (0-based)
};

// The edit script turning a into b.
std::vector<Edit> EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;

  std::vector<Edit> edits;
  for (std::size_t i = 0; i < head; ++i) edits.push_back({Op::kSame, i, i});
  std::size_t i = 0, j = 0;
  if ((n + 1) * (m + 1) <= kMostCells) {
    // lcs[i][j]: the longest common subsequence of a[head+i..] and b[head+j..].
    std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t x, std::size_t y) -> std::uint32_t& { return lcs[x * (m + 1) + y]; };
    for (std::size_t x = n; x-- > 0;)
      for (std::size_t y = m; y-- > 0;)
        at(x, y) = a[head + x] == b[head + y] ? at(x + 1, y + 1) + 1 : std::max(at(x + 1, y), at(x, y + 1));
    while (i < n && j < m) {
      if (a[head + i] == b[head + j]) {
        edits.push_back({Op::kSame, head + i++, head + j++});
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        edits.push_back({Op::kFrom, head + i++, head + j});
      } else {
        edits.push_back({Op::kTo, head + i, head + j++});
      }
    }
  }
  for (; i < n; ++i) edits.push_back({Op::kFrom, head + i, head + j});
  for (; j < m; ++j) edits.push_back({Op::kTo, head + n, head + j});
  for (std::size_t k = 0; k < tail; ++k) edits.push_back({Op::kSame, head + n + k, head + m + k});
  return edits;
}

// "-3,2" style ranges: a start of the line before for an empty range, as
// patch expects.
std::string Range(char sign, std::size_t start, std::size_t length) {
  std::string s(1, sign);
  s += std::to_string(length == 0 ? start : start + 1);
  if (length != 1) {
    s += ',';
    s += std::to_string(length);
  }
  return s;
}

void AddLine(std::string* out, char mark, std::string_view line) {
  *out += mark;
  *out += line;
  *out += '\n';
}

}  // namespace

std::string UnifiedDiff(const std::string& from, const std::string& to, const std::string& from_label,
                        const std::string& to_label, int context) {
  const std::vector<std::string_view> a = Lines(from), b = Lines(to);
  const std::vector<Edit> edits = EditScript(a, b);
  const std::size_t ctx = static_cast<std::size_t>(std::max(context, 0));
  std::string out;
  std::size_t k = 0;
  while (k < edits.size()) {
    if (edits[k].op == Op::kSame) {
      ++k;
      continue;
    }
    // A hunk: from ctx lines before this change to ctx lines after the last
    // change that lies within 2 x ctx unchanged lines of the one before.
    const std::size_t begin = k >= ctx ? k - ctx : 0;
    std::size_t end = k;
    std::size_t same_run = 0;
    for (std::size_t x = k; x < edits.size(); ++x) {
      if (edits[x].op == Op::kSame) {
        if (++same_run > 2 * ctx) break;
      } else {
        same_run = 0;
        end = x + 1;
      }
    }
    end = std::min(edits.size(), end + ctx);
    std::size_t from_count = 0, to_count = 0;
    for (std::size_t x = begin; x < end; ++x) {
      if (edits[x].op != Op::kTo) ++from_count;
      if (edits[x].op != Op::kFrom) ++to_count;
    }
    if (out.empty()) out = "--- " + from_label + "\n+++ " + to_label + "\n";
    out += "@@ " + Range('-', edits[begin].from_line, from_count) + " " + Range('+', edits[begin].to_line, to_count) +
           " @@\n";
    // Within a run of changes the removed lines come first, then the added.
    for (std::size_t x = begin; x < end;) {
      if (edits[x].op == Op::kSame) {
        AddLine(&out, ' ', a[edits[x].from_line]);
        ++x;
        continue;
      }
      std::size_t y = x;
      while (y < end && edits[y].op != Op::kSame) ++y;
      for (std::size_t z = x; z < y; ++z)
        if (edits[z].op == Op::kFrom) AddLine(&out, '-', a[edits[z].from_line]);
      for (std::size_t z = x; z < y; ++z)
        if (edits[z].op == Op::kTo) AddLine(&out, '+', b[edits[z].to_line]);
      x = y;
    }
    k = end;
  }
  return out;
}
