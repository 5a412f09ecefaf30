/*
 * Turns the setup record into effective viewer settings, moves the top register and cursor row for
 * each key command, and converts 16-bit values to and from cell and entry texts, with no screen or
 * link. Every move command ends in ApplyBounds, which brings the cursor back onto the rows and the
 * view back into the register range.
 */
#include "vantsw/tools/register_viewer_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vantsw::tools {

ViewerSettings EffectiveSettings(const SetupRecord& record) {
  ViewerSettings s;
  // A stored size of 0, or any size above 20, falls back to the full 20 rows.
  s.size = record.rv_screen_size == 0 || record.rv_screen_size > kViewerMaxRows ? kViewerMaxRows
                                                                                 : record.rv_screen_size;
  s.start = record.rv_start_register == 0 ? 1 : record.rv_start_register;
  s.priority = record.rv_priority != 0;
  s.input_set = record.register_set != 0;
  // Identification is on when this word is 0, so a zeroed record identifies the module.
  s.identify = record.rv_identify == 0;
  // The status words are holding registers, and a Modbus RTU or ASCII
  // slave behind the module cannot be asked for them; priority requests
  // leave no room for the second read.
  const bool serial_modbus =
      record.connection_type == kConnModbusRtu || record.connection_type == kConnModbusAscii;
  s.status_column = record.rv_status_registers == 0 && !s.priority && !serial_modbus && !s.input_set;
  return s;
}

void ApplyBounds(ViewerPosition& p, int size) {
  // With fewer than three rows the scroll step of Up and Down can carry the
  // cursor off the rows; scroll instead, keeping its register under it.
  if (p.row < kViewerTopRow) {
    p.first -= kViewerTopRow - p.row;
    p.row = kViewerTopRow;
  }
  if (p.row > p.LastRow(size)) {
    p.first += p.row - p.LastRow(size);
    p.row = p.LastRow(size);
  }
  if (p.first < 1) p.first = 1;
  // Pulls the top back to the last full screen and moves the cursor down by as much, so it keeps
  // its register: size 20, first 65530 and row 5 give moved 13, first 65517 and row 18, still
  // register 65530.
  if (p.first + size - 1 > kLastRegister) {
    const int moved = p.first - (kLastRegister + 1 - size);
    p.first = kLastRegister + 1 - size;
    p.row = std::clamp(p.row + moved, kViewerTopRow, p.LastRow(size));
  }
}

void MoveDown(ViewerPosition& p, int size) {
  // At the bottom the view scrolls three and the cursor rises two: size 20, first 1 and row 24
  // (register 20) become first 4 and row 22, which is register 21.
  if (p.row + 1 > p.LastRow(size)) {
    p.first += 3;
    p.row -= 2;
  } else {
    p.row += 1;
  }
  ApplyBounds(p, size);
}

void MoveUp(ViewerPosition& p, int size) {
  const int wanted = p.CursorRegister() - 1;
  if (p.row - 1 < kViewerTopRow) {
    p.first -= 3;
    p.row += 2;
    if (p.first < 1) {
      // The top of the register range: the register above the old one
      // stays under the cursor (register 1 when there is none above).
      p.first = 1;
      p.row = kViewerTopRow + std::max(wanted, 1) - 1;
    }
  } else {
    p.row -= 1;
  }
  ApplyBounds(p, size);
}

void PageDown(ViewerPosition& p, int size) {
  // Half a screen, rounded up: 10 for 20 rows, 3 for 5. The cursor row stays, so away from the
  // ends its register moves by the same step.
  p.first += (size + 1) / 2;
  ApplyBounds(p, size);
}

void PageUp(ViewerPosition& p, int size) {
  p.first -= (size + 1) / 2;
  ApplyBounds(p, size);
}

void MoveLeft(ViewerPosition& p) {
  if (p.column > kColRegister) --p.column;
}

void MoveRight(ViewerPosition& p) {
  if (p.column < kColBinary) ++p.column;
}

void GoHome(ViewerPosition& p, int size, int start) {
  p.first = start;
  p.row = kViewerTopRow;
  ApplyBounds(p, size);
}

void GoToRegister(ViewerPosition& p, int size, long number) {
  // Puts the typed number on the cursor row: row 8 and number 100 give first 97.
  const long first = number + kViewerTopRow - p.row;
  p.first = static_cast<int>(std::clamp<long>(first, 1, kLastRegister));
  ApplyBounds(p, size);
}

std::string BinaryText(std::uint16_t value) {
  std::string text;
  for (int bit = 15; bit >= 0; --bit) {
    text += (value >> bit) & 1 ? '1' : '0';
    // A space follows each group of four bits, the last group included, so the text is 20
    // characters long.
    if (bit % 4 == 0) text += ' ';
  }
  return text;
}

std::string RegisterLabel(bool input_set, int reg) {
  char text[16];
  std::snprintf(text, sizeof text, "%cx%d", input_set ? '3' : '4', reg);
  return text;
}

std::string EntryText(int column, int reg, std::uint16_t value) {
  char text[32];
  switch (column) {
    case kColRegister: std::snprintf(text, sizeof text, "%d", reg); break;
    case kColHex: std::snprintf(text, sizeof text, "%04X", value); break;
    case kColUnsigned: std::snprintf(text, sizeof text, "%u", value); break;
    // Read as signed 16 bits: 0xFFFF starts the entry as -1.
    case kColSigned: std::snprintf(text, sizeof text, "%d", static_cast<std::int16_t>(value)); break;
    default: return BinaryText(value).substr(0, 19);
  }
  return text;
}

namespace {
bool Blank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return false;
  return true;
}
}  // namespace

EntryParse ParseEntry(int column, const char* text, std::uint16_t* value) {
  // An empty or all-space entry writes nothing.
  if (Blank(text)) return EntryParse::kEmpty;
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // After trimming, a text that is not blank still has a first character; a leading minus counts
  // only in SIGNED.
  const bool negative = column == kColSigned && t[0] == '-';
  const std::string digits = negative ? t.substr(1) : t;
  const char* allowed = column == kColHex ? "0123456789ABCDEFabcdef" : "0123456789";
  const std::size_t most = column == kColHex ? 4 : 6;
  // Four hex or six decimal digits at most; a lone minus leaves no digits and is refused.
  if (digits.empty() || digits.size() > most || digits.find_first_not_of(allowed) != std::string::npos)
    return EntryParse::kRefused;
  const long magnitude = std::strtol(digits.c_str(), nullptr, column == kColHex ? 16 : 10);
  const long number = negative ? -magnitude : magnitude;
  switch (column) {
    case kColHex: break;
    case kColUnsigned:
      if (number > 65535) return EntryParse::kRefused;
      break;
    case kColSigned:
      if (number < -32768 || number > 32767) return EntryParse::kRefused;
      break;
    default: return EntryParse::kRefused;
  }
  *value = static_cast<std::uint16_t>(number & 0xFFFF);
  return EntryParse::kValue;
}

BitEntry BitEntry::From(std::uint16_t value) {
  BitEntry e;
  // Cell 0 holds bit 15.
  for (int i = 0; i < 16; ++i) e.bits[static_cast<std::size_t>(i)] = (value >> (15 - i)) & 1 ? '1' : '0';
  return e;
}

void BitEntry::Type(char bit) {
  bits[static_cast<std::size_t>(pos)] = bit;
  Right();
}

std::string BitEntry::Text() const {
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i > 0 && i % 4 == 0) text += ' ';
    text += bits[static_cast<std::size_t>(i)];
  }
  return text;
}

bool BitEntry::Value(std::uint16_t* value) const {
  // A '-' cell was neither read nor typed, so no value is built.
  if (bits.find('-') != std::string::npos) return false;
  std::uint16_t v = 0;
  for (char c : bits) v = static_cast<std::uint16_t>(v << 1 | (c == '1'));
  *value = v;
  return true;
}

bool EntryRegister(const char* text, long* number) {
  if (Blank(text)) return false;
  // At most seven digits fit the field; strtol cannot overflow on them.
  *number = std::strtol(text, nullptr, 10);
  return true;
}

}  // namespace vantsw::tools
