#pragma once
// The register viewer without a screen or a link: which registers are on
// the rows, where the cursor is, which column is selected, how the cells
// read and how a typed text becomes a value. The screen code draws and
// polls; everything that can be worked out on paper lives here.

#include <cstdint>
#include <string>

#include "vantsw/comm/setup/setup_record.h"

namespace vantsw::tools {

inline constexpr int kViewerTopRow = 5;     // screen row of the first register
inline constexpr int kViewerMaxRows = 20;
inline constexpr int kLastRegister = 65536;

enum ViewerColumn : int {
  kColRegister = 1,
  kColHex = 2,
  kColUnsigned = 3,
  kColSigned = 4,
  kColBinary = 5,
};

// What the setup record's viewer words mean for one refresh, after the
// corrections the viewer makes to values it cannot use. The record itself
// is left as the operator saved it.
struct ViewerSettings {
  int size = 20;             // rows shown, 1..20
  int start = 1;             // first register at start and after Home
  bool status_column = true; // STAT column read and shown
  bool input_set = false;    // 3x instead of 4x
  bool identify = true;
  bool priority = false;
};
ViewerSettings EffectiveSettings(const SetupRecord& record);

struct ViewerPosition {
  int first = 1;                 // register on the top row
  int row = kViewerTopRow;       // cursor row, kViewerTopRow..kViewerTopRow + size - 1
  int column = kColHex;

  int CursorRegister() const { return first + row - kViewerTopRow; }
  int LastRow(int size) const { return kViewerTopRow + size - 1; }
};

// Commands. Each leaves the position within bounds (ApplyBounds).
void MoveDown(ViewerPosition& p, int size);
void MoveUp(ViewerPosition& p, int size);
void PageDown(ViewerPosition& p, int size);
void PageUp(ViewerPosition& p, int size);
void MoveLeft(ViewerPosition& p);
void MoveRight(ViewerPosition& p);
void GoHome(ViewerPosition& p, int size, int start);
// A register number typed in the REGSTR column: shown on the cursor row.
void GoToRegister(ViewerPosition& p, int size, long number);
// First register within 1..65537-size, the cursor on a register row.
void ApplyBounds(ViewerPosition& p, int size);

// Cell texts as the rows show them.
std::string BinaryText(std::uint16_t value);  // "1000 0000 0000 0000 "
std::string RegisterLabel(bool input_set, int reg);  // "4x1"

// The text an entry in `column` starts from.
std::string EntryText(int column, int reg, std::uint16_t value);

// What a finished entry of HEX, UNSIGN or SIGNED holds. A value that does
// not fit the column is refused, never cut to 16 bits: the operator would
// write a number nobody typed.
enum class EntryParse { kEmpty, kValue, kRefused };
EntryParse ParseEntry(int column, const char* text, std::uint16_t* value);

// The BINARY entry: sixteen bit cells the cursor moves over, so typing
// never lands on a separator and never shifts the other bits. A cell is
// '0', '1', or '-' when there was no value read to start from.
struct BitEntry {
  std::string bits = std::string(16, '-');  // most significant first
  int pos = 0;                               // 0..15

  static BitEntry From(std::uint16_t value);
  void Type(char bit);  // sets the cell and moves on (stays on the last)
  void Left() { if (pos > 0) --pos; }
  void Right() { if (pos < 15) ++pos; }
  // "1000 0000 0000 0000" and where the cursor stands in it.
  std::string Text() const;
  int Offset() const { return pos + pos / 4; }
  // False while any cell is unknown.
  bool Value(std::uint16_t* value) const;
};

// The register number typed in the REGSTR column; false when empty.
bool EntryRegister(const char* text, long* number);

}  // namespace vantsw::tools
