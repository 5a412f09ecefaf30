/*
 * Turns a ModuleConfig into line-oriented text and parses such text back. ConfigToText writes the
 * header, the option words by name, the layout as device lines with any layout-count and
 * spare-device lines, the I/O map as map and spare-map lines, and then end, with descriptions
 * after '#'. ConfigFromText cuts the text into lines, drops comments and blank lines, splits the
 * rest into words and passes each line to a Parser that fills a scratch config. The Parser keeps
 * the header first and end last, device lines before layout-count and spare-device, and map lines
 * before spare-map. The scratch reaches the caller only when every line and the final check pass.
 */
#include "vantsw/config/config_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "vantsw/config/layout_codes.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/option_texts.h"

namespace vantsw::config {
namespace {

// The parser checks the two words separately, so extra spaces or a trailing comment on this line
// are accepted.
constexpr const char* kHeader = "vant-configuration 1";

// The option bits that have a name of their own, with the word of the
// texts for 0 and for 1 (bits 5 and 6 read YES when clear).
struct NamedBit {
  const char* name;
  int word;  // 1 or 3
  std::uint16_t bit;
  const char* clear;
  const char* set;
};

// Output order within each option word follows this table, and Option looks names up in it; a set
// bit is written with the set text, so auto-restart writes NO.
constexpr NamedBit kBits[] = {
    {"disable-outputs", 1, kOptDisableOutputs, "NO", "YES"},
    {"auto-reconfigure", 1, kOptAutoReconfigure, "NO", "YES"},
    {"restore-on-reconfig-request", 1, kOptRestoreConfig, "NO", "YES"},
    {"run-with-module-errors", 1, kOptRunWithErrors, "NO", "YES"},
    {"inputs-on-comm-loss", 1, kOptFreezeInputs, "CLEAR", "FREEZE"},
    {"auto-restart", 1, kOptNoAutoRestart, "YES", "NO"},
    {"stop-plc-on-error", 1, kOptNoStopPlc, "YES", "NO"},
    {"serial-parity", 3, kOptParityNone, "EVEN", "NONE"},
    {"serial-error-check", 3, kOptCrc, "BCC", "CRC"},
};

constexpr const char* kCrcErrors = "crc-errors-to-halt";
constexpr const char* kBaud = "serial-baud-rate";
constexpr const char* kOther1 = "option1-other-bits";
constexpr const char* kOther3 = "option3-other-bits";
// Bits of option words 1 and 3 that no name above covers; kept so that a
// record from any source survives the round trip.
constexpr std::uint16_t kOther1Mask = 0xFF80;
constexpr std::uint16_t kOther3Mask = static_cast<std::uint16_t>(~(kOptBaudMask | kOptParityNone | kOptCrc));

// Baud indices 10, 11, 13 and 14 all read 9600; 13 is the one the
// configuration screen sets, the others are written "9600:N".
constexpr const char* kBaudNames[16] = {"50",   "75",   "110",  "134.5", "150",  "300",
                                        "600",  "1200", "1800", "2400",  "9600", "9600",
                                        "4800", "9600", "9600", "19200"};
// Only this index is written as plain 9600, so the parser maps plain 9600 back to 13 and reaches
// the others through their 9600:N form.
constexpr int kBaud9600 = 13;

constexpr const char* kDisableNames[4] = {"NONE", "LOCAL", "REMOTE", "BOTH"};

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::uint16_t& OptionWord(ModuleConfig& cfg, int word) { return word == 1 ? cfg.option1 : cfg.option3; }
std::uint16_t OptionWord(const ModuleConfig& cfg, int word) { return word == 1 ? cfg.option1 : cfg.option3; }

std::string BaudName(unsigned index) {
  // Example: index 10 gives 9600:10, index 13 gives 9600 and index 15 gives 19200, so every index
  // reads back to itself.
  if (index != kBaud9600 && std::string_view(kBaudNames[index]) == "9600") return Printf("9600:%u", index);
  return kBaudNames[index];
}

// Bit 16 down to bit 1: the bit's number (last digit) where it is copied,
// "-" where it is not; "all" and "none" for the two plain cases.
std::string MaskText(std::uint16_t mask) {
  // A set mask bit marks a bit that is not copied: 0 copies all, 0xFFFF none.
  if (mask == 0) return "all";
  if (mask == 0xFFFF) return "none";
  std::string bits(16, '-');
  for (int k = 0; k < 16; ++k) {
    const int bit = 15 - k;
    // Position k shows bit 16-k; bits 10 to 16 show 0 to 6, so the position, not the digit, fixes
    // the bit. Example: 0xFFFE gives fifteen dashes then 1.
    if (!(mask & (1u << bit))) bits[k] = static_cast<char>('0' + (bit + 1) % 10);
  }
  return bits;
}

std::string WidthText(std::uint16_t word) {
  const int width = LayoutWidth(word);
  if (width >= 0) return std::to_string(width);
  // A negative width sends the raw length code from bits 8 to 12 out as code:N, which Device reads
  // back.
  return Printf("code:%u", (word >> 8) & 0x1Fu);
}

std::string DeviceLine(std::uint16_t word) {
  // The ID is bits 0 to 7 and the disable word comes from bits 13 and 14; kLayoutUnusedBit is
  // added as the word bit15.
  std::string line = Printf("device  0x%02X  %7s  %-6s", word & 0xFFu, WidthText(word).c_str(),
                            kDisableNames[(word >> 13) & 3]);
  if (word & kLayoutUnusedBit) line += "  bit15";
  return line + "  # " + DescribeDevice(word) + "\n";
}

std::string MapFields(const MapEntry& e) {
  return Printf("%5u  %5u  %5u  %-16s  %2u", e.from, e.to, e.count, MaskText(e.mask).c_str(), e.rotate);
}

}  // namespace

std::string ConfigToText(const ModuleConfig& cfg) {
  std::string out;
  out += kHeader;
  out += "\n# Written by vantsw --export; vantsw --import turns it back into a .VTM file.\n"
         "# Text after '#' is a comment: descriptions and area names are not read back.\n"
         "\n# Options\n";
  // In the order of the configuration screen: word 1, word 2, word 3.
  auto bits = [&](int word) {
    for (const NamedBit& b : kBits)
      if (b.word == word)
        out += Printf("%-28s %s\n", b.name, (OptionWord(cfg, b.word) & b.bit) ? b.set : b.clear);
  };
  // Word 1's bits, then word 2 as the CRC count, then the baud index and the other named bits of
  // word 3.
  bits(1);
  out += Printf("%-28s %u\n", kCrcErrors, cfg.option2);
  out += Printf("%-28s %s\n", kBaud, BaudName(cfg.option3 & kOptBaudMask).c_str());
  bits(3);
  // Written only when such a bit is set; the parser replaces just these bits of its word.
  if (cfg.option1 & kOther1Mask) out += Printf("%-28s 0x%04X\n", kOther1, cfg.option1 & kOther1Mask);
  if (cfg.option3 & kOther3Mask) out += Printf("%-28s 0x%04X\n", kOther3, cfg.option3 & kOther3Mask);

  out += "\n# Intended layout in ring order: device ID WORDS DISABLE\n";
  const int count = LayoutCount(cfg);
  for (int i = 0; i < count; ++i) out += DeviceLine(cfg.layout[i]);
  // The parser otherwise takes the number of device lines as layoutCount, so a stored count larger
  // than the table needs a line of its own.
  if (cfg.layoutCount > kLayoutMax) out += Printf("layout-count %u\n", cfg.layoutCount);
  // Non-zero words past the counted layout, numbered from 1; SpareDevice puts each back in the
  // same place and needs the numbers ascending.
  for (int i = count; i < kLayoutMax; ++i)
    if (cfg.layout[i] != 0) out += Printf("spare-device %d 0x%04X\n", i + 1, cfg.layout[i]);

  out += "\n# I/O map: map FROM TO COUNT BITS ROTATE; BITS: all, none, or bit 16 to 1 (- not copied)\n";
  MapTable scratch = cfg.map;  // naming cuts rotations; the text keeps them as stored
  PlcUsage usage{};
  BuildPlcUsage(scratch, usage);
  const int length = MapLength(cfg.map);
  for (int i = 0; i < length; ++i) {
    const MapEntry& e = cfg.map[i];
    out += "map  " + MapFields(e) + "  # " + AreaName(e.from, usage) + " -> " + AreaName(e.to, usage) + "\n";
  }
  // Entries after the map's end that are not all zero, numbered from 1 so spare-map can restore
  // each in its own slot.
  for (int i = length; i < kMapMax; ++i)
    if (cfg.map[i] != MapEntry{}) out += Printf("spare-map %d  ", i + 1) + MapFields(cfg.map[i]) + "\n";
  out += "end\n";
  return out;
}

namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Decimal, or hexadecimal after 0x; nullopt when not a number up to max.
std::optional<unsigned> Number(std::string_view s, unsigned max) {
  unsigned base = 10;
  // Needs at least one digit after 0x; a bare 0x is read as decimal and refused at the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // At most 8 digits, so 0xFFFFFFFF or 99999999 still fits before the max check; signs are
  // refused. Example: 0x1F gives 31.
  if (s.empty() || s.size() > 8) return std::nullopt;
  unsigned long value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * base + static_cast<unsigned>(digit);
  }
  if (value > max) return std::nullopt;
  return static_cast<unsigned>(value);
}

std::optional<std::uint16_t> MaskFromText(std::string_view s) {
  // Names in any letter case, a 0x number up to 0xFFFF, or the 16-character picture.
  if (SameText(s, "all")) return 0;
  if (SameText(s, "none")) return 0xFFFF;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    auto n = Number(s, 0xFFFF);
    if (!n) return std::nullopt;
    return static_cast<std::uint16_t>(*n);
  }
  if (s.size() != 16) return std::nullopt;
  std::uint16_t mask = 0;
  for (int k = 0; k < 16; ++k) {
    const int bit = 15 - k;
    const char c = s[k];
    // The printout's picture ("-" not copied, the bit's digit copied) and
    // the map editor's (N not copied, Y copied) are both understood.
    if (c == '-' || c == 'N' || c == 'n') mask = static_cast<std::uint16_t>(mask | (1u << bit));
    else if (c != '0' + (bit + 1) % 10 && c != 'Y' && c != 'y') return std::nullopt;
  }
  return mask;
}

std::vector<std::string_view> Words(std::string_view line) {
  // Everything from the first # on is dropped. Example: map 10 800 4 all 0 # PLC OUT gives six
  // words.
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Carries the order rules between lines in its flags and counters; SetLine must precede each Line
// so messages name the right line.
class Parser {
 public:
  // The target is reset first, so any option not named in the text keeps its default value.
  explicit Parser(ModuleConfig* cfg) : cfg_(*cfg) { cfg_ = DefaultConfig(); }

  // One line; false with error_ set on a fault.
  bool Line(const std::vector<std::string_view>& w) {
    // ConfigFromText skips blank and comment-only lines and never passes an empty word list, which
    // w[0] below relies on.
    if (!headerSeen_) {
      if (w.size() != 2 || w[0] != "vant-configuration" || w[1] != "1")
        return Fail(std::string("expected \"") + kHeader + "\" as the first line");
      headerSeen_ = true;
      return true;
    }
    if (ended_) return Fail("expected nothing after end");
    const std::string_view name = w[0];
    if (name == "end") {
      if (w.size() != 1) return Fail("expected nothing after end");
      ended_ = true;
      return true;
    }
    if (name == "device") return Device(w);
    if (name == "layout-count") return LayoutCountLine(w);
    if (name == "spare-device") return SpareDevice(w);
    if (name == "map") return MapLine(w);
    if (name == "spare-map") return SpareMap(w);
    return Option(w);
  }

  bool Finish() {
    if (!headerSeen_) return Fail(std::string("expected \"") + kHeader + "\" as the first line");
    if (!ended_) return Fail("expected end as the last line");
    // Without layout-count or spare-device, the layout length is the number of device lines read.
    if (!layoutClosed_) cfg_.layoutCount = static_cast<std::uint16_t>(devices_);
    return true;
  }

  void SetLine(int n) { line_ = n; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  bool Option(const std::vector<std::string_view>& w) {
    const std::string_view name = w[0];
    const std::string named(name);
    bool known = name == kCrcErrors || name == kBaud || name == kOther1 || name == kOther3;
    for (const NamedBit& b : kBits) known = known || name == b.name;
    if (!known) return Fail("expected an option name, device, map or end, not \"" + named + "\"");
    // A repeated name fails even when its value would be valid; seen_ keeps the names already
    // given.
    if (!seen_.insert(named).second) return Fail(named + " given twice");
    if (w.size() < 2) return Fail("expected a value after " + named);
    if (w.size() > 2) return Fail("expected one value after " + named);
    const std::string_view value = w[1];
    for (const NamedBit& b : kBits) {
      if (name != b.name) continue;
      std::uint16_t& word = OptionWord(cfg_, b.word);
      // Example: auto-restart no sets kOptNoAutoRestart, since NO is that entry's set text.
      if (SameText(value, b.set)) word = static_cast<std::uint16_t>(word | b.bit);
      else if (SameText(value, b.clear)) word = static_cast<std::uint16_t>(word & ~b.bit);
      else return Fail(std::string("expected ") + b.clear + " or " + b.set + " after " + named);
      return true;
    }
    if (name == kCrcErrors) {
      auto n = Number(value, 0xFFFF);
      if (!n) return Fail(named + ": expected a number from 0 to 65535");
      cfg_.option2 = static_cast<std::uint16_t>(*n);
      return true;
    }
    if (name == kBaud) {
      for (unsigned i = 0; i < 16; ++i) {
        if (value == BaudName(i) || (i == kBaud9600 && value == "9600:13")) {
          cfg_.option3 = static_cast<std::uint16_t>((cfg_.option3 & ~kOptBaudMask) | i);
          return true;
        }
      }
      return Fail(named + ": expected a baud rate (50, 75, 110, 134.5, 150, 300, 600, 1200, 1800, 2400, "
                          "4800, 9600, 19200)");
    }
    if (name == kOther1 || name == kOther3) {
      const std::uint16_t mask = name == kOther1 ? kOther1Mask : kOther3Mask;
      auto n = Number(value, 0xFFFF);
      // The value may hold only bits of the mask; example: option1-other-bits 0x0040 fails, 0x0080
      // is taken.
      if (!n || (*n & ~mask)) return Fail(named + Printf(": expected a number within 0x%04X", mask));
      std::uint16_t& word = name == kOther1 ? cfg_.option1 : cfg_.option3;
      // Only the masked bits of the word are replaced; named bits set by other lines stay.
      word = static_cast<std::uint16_t>((word & ~mask) | *n);
      return true;
    }
    return false;  // not reached: every known name is handled above
  }

  bool Device(const std::vector<std::string_view>& w) {
    if (layoutClosed_) return Fail("expected device lines before layout-count and spare-device");
    if (devices_ == kLayoutMax) return Fail("expected at most 256 devices");
    // A fifth word is allowed only as bit15, which sets kLayoutUnusedBit.
    if (w.size() != 4 && !(w.size() == 5 && w[4] == "bit15"))
      return Fail("expected device ID WORDS DISABLE");
    auto id = Number(w[1], 0xFF);
    if (!id) return Fail("expected a device ID from 0x00 to 0xFF");
    int code = -1;
    if (w[2].substr(0, 5) == "code:") {
      if (auto c = Number(w[2].substr(5), 31)) code = static_cast<int>(*c);
    } else if (auto width = Number(w[2], 32)) {
      // LengthCodeForWidth gives the code already shifted to bits 8 and up, or a negative value
      // for a width no code has.
      const int shifted = LengthCodeForWidth(*width);
      if (shifted >= 0) code = shifted >> 8;
    }
    if (code < 0)
      return Fail("expected a width in words (0-10, 12, 14, 16, 24 or 32) or code:N for a length code");
    int disable = -1;
    for (int d = 0; d < 4; ++d)
      if (SameText(w[3], kDisableNames[d])) disable = d;
    if (disable < 0) return Fail("expected NONE, LOCAL, REMOTE or BOTH as the disable field");
    // Example: device 0x02 code:5 LOCAL stores 0x02 | 0x0500 | 0x2000 = 0x2502.
    cfg_.layout[devices_++] = static_cast<std::uint16_t>(*id | (code << 8) | (disable << 13) |
                                                         (w.size() == 5 ? kLayoutUnusedBit : 0));
    return true;
  }

  bool LayoutCountLine(const std::vector<std::string_view>& w) {
    if (layoutClosed_) return Fail("expected layout-count once, before spare-device");
    // N must be at least the number of device lines; the line closes the layout, so later device
    // or layout-count lines fail.
    auto n = w.size() == 2 ? Number(w[1], 0xFFFF) : std::nullopt;
    if (!n || *n < static_cast<unsigned>(devices_))
      return Fail("expected layout-count N with N from the number of devices to 65535");
    cfg_.layoutCount = static_cast<std::uint16_t>(*n);
    layoutClosed_ = true;
    return true;
  }

  bool SpareDevice(const std::vector<std::string_view>& w) {
    // The first spare-device line closes the layout at the devices read so far.
    if (!layoutClosed_) {
      cfg_.layoutCount = static_cast<std::uint16_t>(devices_);
      layoutClosed_ = true;
    }
    // Numbers must rise and lie past the layout. Example: with layoutCount 3, spare-device 4 is
    // taken and a second 4 then fails.
    const unsigned after = std::max<unsigned>(cfg_.layoutCount, lastSpareDevice_);
    auto n = w.size() == 3 ? Number(w[1], kLayoutMax) : std::nullopt;
    auto word = w.size() == 3 ? Number(w[2], 0xFFFF) : std::nullopt;
    if (!n || !word || *n <= after)
      return Fail(Printf("expected spare-device N WORD with N from %u to 256, after the layout", after + 1));
    cfg_.layout[*n - 1] = static_cast<std::uint16_t>(*word);
    lastSpareDevice_ = *n;
    return true;
  }

  std::optional<MapEntry> Entry(const std::vector<std::string_view>& w, std::size_t at) {
    // Exactly five words from at on: FROM TO COUNT BITS ROTATE, each number up to 0xFFFF.
    if (w.size() != at + 5) return std::nullopt;
    auto from = Number(w[at], 0xFFFF), to = Number(w[at + 1], 0xFFFF), count = Number(w[at + 2], 0xFFFF);
    auto mask = MaskFromText(w[at + 3]);
    auto rotate = Number(w[at + 4], 0xFFFF);
    if (!from || !to || !count || !mask || !rotate) return std::nullopt;
    return MapEntry{static_cast<std::uint16_t>(*from), static_cast<std::uint16_t>(*to),
                    static_cast<std::uint16_t>(*count), *mask, static_cast<std::uint16_t>(*rotate)};
  }

  static constexpr const char* kEntryWords =
      "FROM TO COUNT BITS ROTATE (BITS: all, none, 0xHHHH or 16 characters of - and digits)";

  bool MapLine(const std::vector<std::string_view>& w) {
    if (lastSpareMap_) return Fail("expected map lines before spare-map");
    if (mapEntries_ == kMapMax) return Fail("expected at most 500 map entries");
    auto e = Entry(w, 1);
    if (!e) return Fail(std::string("expected map ") + kEntryWords);
    // A zero here would end the map and silently drop the lines after it.
    if (e->from == 0 || e->to == 0 || e->count == 0)
      return Fail("expected non-zero FROM, TO and COUNT (a zero ends the map)");
    cfg_.map[mapEntries_++] = *e;
    return true;
  }

  bool SpareMap(const std::vector<std::string_view>& w) {
    const unsigned after = std::max<unsigned>(mapEntries_, lastSpareMap_);
    auto n = w.size() >= 2 ? Number(w[1], kMapMax) : std::nullopt;
    if (!n || *n <= after)
      return Fail(Printf("expected spare-map N with N from %u to 500, after the map", after + 1));
    auto e = Entry(w, 2);
    if (!e) return Fail(std::string("expected spare-map N ") + kEntryWords);
    // Slot N equal to the map length plus one is where the map ends, so its entry needs a zero
    // FROM, TO or COUNT.
    if (*n == static_cast<unsigned>(mapEntries_) + 1 && e->from && e->to && e->count)
      return Fail("expected a zero FROM, TO or COUNT in the entry that ends the map");
    cfg_.map[*n - 1] = *e;
    lastSpareMap_ = *n;
    return true;
  }

  ModuleConfig& cfg_;
  std::string error_;
  int line_ = 0;
  bool headerSeen_ = false;
  bool ended_ = false;
  std::set<std::string> seen_;
  // Device lines read so far, which is also the index of the next layout word.
  int devices_ = 0;
  bool layoutClosed_ = false;
  // Last spare-device number taken, 0 before any; lastSpareMap_ does the same for spare-map and,
  // once set, shuts off map lines.
  unsigned lastSpareDevice_ = 0;
  int mapEntries_ = 0;
  unsigned lastSpareMap_ = 0;
};

}  // namespace

bool ConfigFromText(std::string_view text, ModuleConfig* cfg, std::string* error) {
  ModuleConfig scratch;
  Parser parser(&scratch);
  int lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A last line without a newline is still read, and a text ending in a newline yields no extra
    // empty line.
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    parser.SetLine(++lineNumber);
    if (line.find('\0') != std::string_view::npos) {
      *error = "line " + std::to_string(lineNumber) + ": expected text, found a NUL byte";
      return false;
    }
    const auto words = Words(line);
    // Blank and comment-only lines are skipped but still counted, so messages give the file's own
    // line numbers.
    if (words.empty()) continue;
    if (!parser.Line(words)) {
      *error = parser.Error();
      return false;
    }
  }
  // Faults found only at the end, such as a missing end line, are reported as the line after the
  // last.
  parser.SetLine(lineNumber + 1);
  if (!parser.Finish()) {
    *error = parser.Error();
    return false;
  }
  *cfg = scratch;
  return true;
}

}  // namespace vantsw::config
