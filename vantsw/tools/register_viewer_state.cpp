#include "vantsw/tools/register_viewer_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vantsw::tools {

ViewerSettings EffectiveSettings(const SetupRecord& record) {
  ViewerSettings s;
  s.size = record.rv_screen_size == 0 || record.rv_screen_size > kViewerMaxRows ? kViewerMaxRows
                                                                                 : record.rv_screen_size;
  s.start = record.rv_start_register == 0 ? 1 : record.rv_start_register;
  s.priority = record.rv_priority != 0;
  s.input_set = record.register_set != 0;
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
  if (p.first + size - 1 > kLastRegister) {
    const int moved = p.first - (kLastRegister + 1 - size);
    p.first = kLastRegister + 1 - size;
    p.row = std::clamp(p.row + moved, kViewerTopRow, p.LastRow(size));
  }
}

void MoveDown(ViewerPosition& p, int size) {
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
  const long first = number + kViewerTopRow - p.row;
  p.first = static_cast<int>(std::clamp<long>(first, 1, kLastRegister));
  ApplyBounds(p, size);
}

std::string BinaryText(std::uint16_t value) {
  std::string text;
  for (int bit = 15; bit >= 0; --bit) {
    text += (value >> bit) & 1 ? '1' : '0';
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

bool EntryValue(int column, const char* text, std::uint16_t* value) {
  if (Blank(text)) return false;
  long number = 0;
  switch (column) {
    case kColHex: number = std::strtol(text, nullptr, 16); break;
    case kColUnsigned:
    case kColSigned: number = std::atol(text); break;
    case kColBinary:
      for (const char* c = text; *c; ++c)
        if (*c == '0' || *c == '1') number = (number << 1 | (*c - '0')) & 0xFFFF;
      break;
    default: return false;
  }
  *value = static_cast<std::uint16_t>(number & 0xFFFF);
  return true;
}

bool EntryRegister(const char* text, long* number) {
  if (Blank(text)) return false;
  // At most seven digits fit the field; strtol cannot overflow on them.
  *number = std::strtol(text, nullptr, 10);
  return true;
}

}  // namespace vantsw::tools
