/*
 * Keeps I/O map entries pointing at the same device words when bus registers appear or disappear,
 * by shifting, trimming and splitting them. RemoveRegister and InsertRegister run one pass over
 * the from side and then, only if that succeeded, one over the to side, both passes sharing a
 * running map length; MarkMapEnd then ends the changed table. The layout hooks turn a device
 * change into one such call per word in each bus area (513.. and 769..), then rejoin pieces that
 * continue each other with MergeAdjacentEntries.
 */
#include "vantsw/config/map_adjust.h"

#include <algorithm>

#include "vantsw/config/layout_codes.h"
#include "vantsw/config/map_table.h"

namespace vantsw::config {

// Entries after i slide down one place and the freed last slot is cleared, so the table keeps
// kMapMax entries with zeros after the moved ones.
void RemoveMapEntry(MapTable& map, int i) {
  std::copy(map.begin() + i + 1, map.end(), map.begin() + i);
  map[kMapMax - 1] = MapEntry{};
}

// MapLength stops at the first zero count, so clearing it at length ends the map there; a table
// holding kMapMax entries needs no marker.
void MarkMapEnd(MapTable& map, int length) {
  if (length < kMapMax) map[length].count = 0;
}

namespace {

// Opens a place after entry i; the last entry of the table falls off.
void OpenPlaceAfter(MapTable& map, int i) {
  // Entries i+1 up to the second-to-last move one place later; slot i+1 keeps a stale copy that
  // the caller overwrites.
  std::copy_backward(map.begin() + i + 1, map.end() - 1, map.end());
}

// Registers 513..768 form one bus area and 769..1024 the other; the bound is the end of r's area.
unsigned Bound(unsigned r) { return r < 769 ? 768 : 1024; }

// One side of an entry: the side being adjusted (P) and the other one (Q).
struct Side {
  std::uint16_t MapEntry::*p;
  std::uint16_t MapEntry::*q;
};

constexpr Side kFromSide{&MapEntry::from, &MapEntry::to};
constexpr Side kToSide{&MapEntry::to, &MapEntry::from};

// Example on the from side: entry 520..524 to 10..14 with r = 522 becomes 520..521 to 10..11 plus
// 522..523 to 13..14, since old 523 and 524 slide down while the word that went to 12 is gone.
int RemovePass(MapTable& map, unsigned r, Side side, int& length) {
  const unsigned bound = Bound(r);
  for (int j = 0; j < length; ++j) {
    MapEntry& e = map[j];
    const long p = e.*side.p, n = e.count, last = p + n - 1;
    // Only entries whose adjusted side starts above 512 and below the end of r's area are touched.
    if (!(p > 512 && p < static_cast<long>(bound))) continue;
    if (static_cast<long>(r) < p) {
      e.*side.p = static_cast<std::uint16_t>(p - 1);
    } else if (static_cast<long>(r) == p) {
      // When the first word is removed the start stays, because the next word slides into r, but
      // the other side begins one later.
      if (n == 1) {
        RemoveMapEntry(map, j);
        --length;
        // The following entries moved up into slot j, which must be looked at again.
        --j;
      } else {
        e.*side.q = static_cast<std::uint16_t>(e.*side.q + 1);
        e.count = static_cast<std::uint16_t>(n - 1);
      }
    } else if (static_cast<long>(r) < last) {
      // A split needs a free slot; with kMapMax entries in use the pass stops with kAdjustMapFull.
      if (length > kMapMax - 1) return kAdjustMapFull;
      OpenPlaceAfter(map, j);
      MapEntry& first = map[j];
      MapEntry& second = map[j + 1];
      const long split = static_cast<long>(r) - p;
      second = first;
      first.count = static_cast<std::uint16_t>(split);
      second.*side.p = static_cast<std::uint16_t>(r);
      second.*side.q = static_cast<std::uint16_t>(first.*side.q + split + 1);
      second.count = static_cast<std::uint16_t>(last - static_cast<long>(r));
      ++length;
      // Skips the second half, which already starts at r and needs no more change.
      ++j;
    } else if (static_cast<long>(r) == last) {
      e.count = static_cast<std::uint16_t>(n - 1);
    }
  }
  return kAdjustDone;
}

// Example: entry 520..524 to 10..14 with r = 522 splits into 520..521 to 10..11 and 523..525 to
// 12..14; entries starting at or after r move up one, so the new register r maps nowhere.
int InsertPass(MapTable& map, unsigned r, Side side, int& length) {
  const unsigned bound = Bound(r);
  for (int j = 0; j < length; ++j) {
    MapEntry& e = map[j];
    const long p = e.*side.p, n = e.count;
    if (!(p > 512 && p < static_cast<long>(bound))) continue;
    if (p >= static_cast<long>(r)) {
      e.*side.p = static_cast<std::uint16_t>(p + 1);
    } else if (p + n - 1 >= static_cast<long>(r)) {
      if (length > kMapMax - 1) return kAdjustMapFull;
      OpenPlaceAfter(map, j);
      MapEntry& first = map[j];
      MapEntry& second = map[j + 1];
      const long split = static_cast<long>(r) - p;
      second = first;
      first.count = static_cast<std::uint16_t>(split);
      second.*side.p = static_cast<std::uint16_t>(r + 1);
      second.*side.q = static_cast<std::uint16_t>(first.*side.q + split);
      second.count = static_cast<std::uint16_t>(p + n - static_cast<long>(r));
      ++length;
      ++j;
    }
  }
  return kAdjustDone;
}

template <typename Pass>
int TwoPasses(MapTable& map, unsigned r, Pass pass) {
  if (r < 513 || r > 1024) return kAdjustOutOfRange;
  int length = MapLength(map);
  int result = pass(map, r, kFromSide, length);
  // The to side is adjusted only if the from side succeeded.
  if (result == kAdjustDone) result = pass(map, r, kToSide, length);
  if (result == kAdjustDone) MarkMapEnd(map, length);
  return result;
}

// Word offset of layout entry n within each bus area.
unsigned WordOffset(const ModuleConfig& cfg, int n) {
  // Example: widths 2, a code without width, and 4 give entry 4 the offset 2 + 0 + 4 = 6.
  std::uint16_t s = 0;
  for (int i = 0; i < n - 1 && i < kLayoutMax; ++i)
    s = static_cast<std::uint16_t>(s + LayoutWidthOrZero(cfg.layout[i]));
  return s;
}

int EntryWidth(const ModuleConfig& cfg, int n) {
  if (n < 1 || n > kLayoutMax) return 0;
  return LayoutWidthOrZero(cfg.layout[n - 1]);
}

}  // namespace

int RemoveRegister(MapTable& map, unsigned r) { return TwoPasses(map, r, RemovePass); }

int InsertRegister(MapTable& map, unsigned r) { return TwoPasses(map, r, InsertPass); }

void LayoutEntryRemoved(MapTable& map, const ModuleConfig& cfg, int n) {
  const unsigned s = WordOffset(cfg, n);
  // Each removal moves the following words down, so the same two registers are removed once per
  // word of the entry.
  for (int k = EntryWidth(cfg, n); k > 0; --k) {
    RemoveRegister(map, 513 + s);
    RemoveRegister(map, 769 + s);
  }
  MergeAdjacentEntries(map);
}

void LayoutEntryInserted(MapTable& map, const ModuleConfig& cfg, int n) {
  const unsigned s = WordOffset(cfg, n);
  for (int k = EntryWidth(cfg, n); k > 0; --k) {
    InsertRegister(map, 513 + s);
    InsertRegister(map, 769 + s);
  }
  MergeAdjacentEntries(map);
}

int LayoutEntryResized(MapTable& map, const ModuleConfig& cfg, int n, int oldWidth, int newWidth) {
  // A length code without a width occupied no known words.
  const int v = std::max(oldWidth, 0), u = std::max(newWidth, 0);
  // The raw widths are compared, so -1 against 0 returns 1 although both count as no words.
  if (oldWidth == newWidth) return 0;
  const unsigned s = WordOffset(cfg, n);
  // Growing inserts after the v existing words; shrinking removes from word u on. Example: 2 to 4
  // words at offset 6 inserts registers 521 and 777 twice each.
  if (v < u) {
    for (int k = u - v; k > 0; --k) {
      InsertRegister(map, 513 + s + v);
      InsertRegister(map, 769 + s + v);
    }
  } else {
    for (int k = v - u; k > 0; --k) {
      RemoveRegister(map, 513 + s + u);
      RemoveRegister(map, 769 + s + u);
    }
  }
  MergeAdjacentEntries(map);
  return 1;
}

void MergeAdjacentEntries(MapTable& map) {
  int length = MapLength(map);
  int j = 0;
  // j stays after a merge so a third entry can join too. Example: 1..4 to 600..603 and 5..6 to
  // 604..605 become 1..6 to 600..605.
  while (j + 1 < length) {
    MapEntry& a = map[j];
    const MapEntry& b = map[j + 1];
    const unsigned long sum = static_cast<unsigned long>(a.count) + b.count;
    if (a.mask == b.mask && a.rotate == b.rotate &&
        static_cast<unsigned long>(a.from) + a.count == b.from &&
        static_cast<unsigned long>(a.to) + a.count == b.to && sum <= 0xFFFF) {
      a.count = static_cast<std::uint16_t>(sum);
      RemoveMapEntry(map, j + 1);
      --length;
    } else {
      ++j;
    }
  }
  MarkMapEnd(map, length);
}

}  // namespace vantsw::config
