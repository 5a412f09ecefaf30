// Where the register viewer's rows and cursor go, how its cells read and
// how typed texts become values, without a screen or a link.
#include <gtest/gtest.h>

#include "vantsw/tools/register_viewer_state.h"

namespace vantsw::tools {
namespace {

// Selects which position function each case calls.
enum Cmd { kDown, kUp, kPgDn, kPgUp, kHome, kGoTo, kBounds };

// In every case the cursor register is first + row - 5, with the top row at 5 and the last at size
// + 4. For example, Down from first 1 on row 24 (register 20) gives first 4 on row 22 (register
// 21), and Home at 65530 with 20 rows gives first 65517 on row 18, so the last row shows 65536.
TEST(RegisterViewerPosition, ScrollAndBounds) {
  struct Case {
    const char* what;
    int size, first, row;
    Cmd cmd;
    long arg;  // Home: the starting register; GoTo: the register typed
    int want_first, want_row;
  } cases[] = {
      {"start near the top of the range", 20, 1, 5, kHome, 65530, 65517, 18},
      {"bounds keep the cursor's register", 20, 65530, 5, kBounds, 0, 65517, 18},
      {"Down inside the rows", 20, 1, 10, kDown, 0, 1, 11},
      {"Down at the last row scrolls by three", 20, 1, 24, kDown, 0, 4, 22},
      {"Down at the very last register", 20, 65517, 24, kDown, 0, 65517, 24},
      {"Up inside the rows", 20, 10, 7, kUp, 0, 10, 6},
      {"Up at the top row scrolls by three", 20, 10, 5, kUp, 0, 7, 7},
      {"Up from register 1 stays", 20, 1, 5, kUp, 0, 1, 5},
      {"Up from register 2", 20, 2, 5, kUp, 0, 1, 5},
      {"Up from register 3 goes to register 2", 20, 3, 5, kUp, 0, 1, 6},
      {"Page Down by ten", 20, 1, 9, kPgDn, 0, 11, 9},
      {"Page Up at 5 stops at 1, cursor kept", 20, 5, 12, kPgUp, 0, 1, 12},
      {"Page Down at the end", 20, 65510, 8, kPgDn, 0, 65517, 11},
      {"Page Up with an odd size", 7, 100, 6, kPgUp, 0, 96, 6},
      {"register typed on row 8", 20, 1, 8, kGoTo, 100, 97, 8},
      {"register typed beyond the range", 20, 1, 5, kGoTo, 99999, 65517, 24},
      {"register 0 typed", 20, 50, 9, kGoTo, 0, 1, 9},
      {"one row: Down", 1, 10, 5, kDown, 0, 11, 5},
      {"one row: Up", 1, 10, 5, kUp, 0, 9, 5},
      {"two rows: Down at the last row", 2, 10, 6, kDown, 0, 12, 5},
      {"two rows: Up at the top", 2, 10, 5, kUp, 0, 8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerPosition p;
    p.first = c.first;
    p.row = c.row;
    // The cursor register is taken before the move, so Down and Up can be checked to move it by
    // exactly one register wherever they are not at the ends.
    const int before = p.CursorRegister();
    switch (c.cmd) {
      case kDown: MoveDown(p, c.size); break;
      case kUp: MoveUp(p, c.size); break;
      case kPgDn: PageDown(p, c.size); break;
      case kPgUp: PageUp(p, c.size); break;
      case kHome: GoHome(p, c.size, static_cast<int>(c.arg)); break;
      case kGoTo: GoToRegister(p, c.size, c.arg); break;
      case kBounds: ApplyBounds(p, c.size); break;
    }
    EXPECT_EQ(p.first, c.want_first);
    EXPECT_EQ(p.row, c.want_row);
    // At the last register Down cannot go further, which the "very last register" case shows as an
    // unchanged position.
    if (c.cmd == kDown && before < kLastRegister) {
      EXPECT_EQ(p.CursorRegister(), before + 1);
    }
    if (c.cmd == kUp && before > 1) {
      EXPECT_EQ(p.CursorRegister(), before - 1);
    }
  }
}

TEST(RegisterViewerPosition, ColumnsStopAtTheEnds) {
  ViewerPosition p;
  // The cursor starts on HEX. Two Lefts stop at the register column, one step further left, and
  // six Rights stop at BINARY.
  EXPECT_EQ(p.column, kColHex);
  MoveLeft(p);
  MoveLeft(p);
  EXPECT_EQ(p.column, kColRegister);
  for (int i = 0; i < 6; ++i) MoveRight(p);
  EXPECT_EQ(p.column, kColBinary);
}

TEST(RegisterViewerCells, TextsAndTypedValuesInEachRadix) {
  // BinaryText ends with a space after the last group, while the binary entry text below does not.
  EXPECT_EQ(BinaryText(0x8000), "1000 0000 0000 0000 ");
  // The label takes its prefix from the flag, 3x or 4x, and prints the number without any range
  // check.
  EXPECT_EQ(RegisterLabel(false, 65536), "4x65536");
  EXPECT_EQ(RegisterLabel(true, 1), "3x1");
  EXPECT_EQ(EntryText(kColRegister, 40001, 0), "40001");
  EXPECT_EQ(EntryText(kColHex, 1, 0x8000), "8000");
  EXPECT_EQ(EntryText(kColUnsigned, 1, 0x8000), "32768");
  EXPECT_EQ(EntryText(kColSigned, 1, 0x8000), "-32768");
  EXPECT_EQ(EntryText(kColBinary, 1, 0x8000), "1000 0000 0000 0000");

  using P = EntryParse;
  struct Case {
    int column;
    const char* text;
    P want;
    std::uint16_t value;
  } cases[] = {
      {kColHex, "8000", P::kValue, 0x8000},
      {kColHex, "ffff", P::kValue, 0xFFFF},
      {kColHex, "12345", P::kRefused, 0},
      {kColUnsigned, "65535", P::kValue, 0xFFFF},
      {kColUnsigned, "70000", P::kRefused, 0},
      {kColUnsigned, "65536", P::kRefused, 0},
      {kColSigned, "-32768", P::kValue, 0x8000},
      {kColSigned, "32767", P::kValue, 0x7FFF},
      {kColSigned, "-1", P::kValue, 0xFFFF},
      {kColSigned, "32768", P::kRefused, 0},
      {kColSigned, "-32769", P::kRefused, 0},
      {kColSigned, "-", P::kRefused, 0},
      {kColSigned, "5-3", P::kRefused, 0},
      {kColSigned, "--5", P::kRefused, 0},
      {kColHex, "", P::kEmpty, 0},
      {kColSigned, "  ", P::kEmpty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint16_t v = 0;
    EXPECT_EQ(ParseEntry(c.column, c.text, &v), c.want);
    // The parsed value is compared only when a value was accepted.
    if (c.want == P::kValue) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(RegisterViewerCells, BitEntryNeverShiftsTheOtherBits) {
  BitEntry e = BitEntry::From(0x1234);
  EXPECT_EQ(e.Text(), "0001 0010 0011 0100");
  // Typing overwrites bits in place. Five 1s cover the four bits of the first group and then, past
  // the separator, the first bit of the next: 0001 0010 becomes 1111 1010, which gives 0xFA34.
  for (char c : std::string("11111")) e.Type(c);  // across the first separator
  EXPECT_EQ(e.Text(), "1111 1010 0011 0100");
  // The cursor sits at text offset 6: the four typed bits, the separator at offset 4, and the
  // fifth bit at offset 5.
  EXPECT_EQ(e.Offset(), 6) << "the cursor skips the separator";
  std::uint16_t v = 0;
  ASSERT_TRUE(e.Value(&v));
  EXPECT_EQ(v, 0xFA34);

  // Position 15 is the last bit; typing there twice rewrites that same bit instead of moving past
  // it.
  e.pos = 15;
  e.Type('1');
  e.Type('1');
  EXPECT_EQ(e.Text(), "1111 1010 0011 0101") << "the last bit holds the cursor";

  BitEntry unknown;  // nothing was read to start from
  // A default entry has no value read to start from, so Value refuses even after a bit was typed.
  unknown.Type('1');
  EXPECT_FALSE(unknown.Value(&v)) << "bits nobody typed or read are never written";
}

TEST(RegisterViewerSettings, CorrectionsOfTheRecord) {
  SetupRecord r = DefaultSetupRecord();
  // A size or start of 0 becomes the defaults, 20 rows and register 1, and a size of 21 is cut
  // back to 20.
  r.rv_screen_size = 0;
  r.rv_start_register = 0;
  ViewerSettings s = EffectiveSettings(r);
  EXPECT_EQ(s.size, 20);
  EXPECT_EQ(s.start, 1);
  EXPECT_TRUE(s.status_column);
  r.rv_screen_size = 21;
  EXPECT_EQ(EffectiveSettings(r).size, 20);

  struct Case {
    const char* what;
    uint16_t connection, priority, set;
    bool status;
  } cases[] = {
      {"Sy/Max", kConnSyMax, 0, 0, true},
      {"Modbus TCP", kConnModbusTcp, 0, 0, true},
      {"Modbus RTU", kConnModbusRtu, 0, 0, false},
      {"Modbus ASCII", kConnModbusAscii, 0, 0, false},
      {"Priority", kConnSyMax, 1, 0, false},
      {"3x set", kConnSyMax, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupRecord rec = DefaultSetupRecord();
    rec.connection_type = c.connection;
    rec.rv_priority = c.priority;
    rec.register_set = c.set;
    // In these cases the status column appears only for Sy/Max and Modbus TCP with neither
    // priority nor the 3x register set. The correction lives only in the settings returned, and
    // the record itself is left unchanged.
    EXPECT_EQ(EffectiveSettings(rec).status_column, c.status);
    EXPECT_EQ(rec.rv_status_registers, 0) << "the record keeps what the operator chose";
  }
}

}  // namespace
}  // namespace vantsw::tools
