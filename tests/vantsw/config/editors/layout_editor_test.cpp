#include "vantsw/config/editors/layout_editor.h"

#include "editor_fixture.h"
#include "vantsw/config/layout_codes.h"
#include "vantsw/config/map_table.h"

namespace vantsw::config {
namespace {

using namespace testing;

class LayoutEditorTest : public EditorTest {
 protected:
  void Run(const std::string& keys) {
    console.Type(keys);
    RunLayoutEditor(state, false, &link);
  }
  ModuleConfig& cfg() { return state.working; }
  void Devices(int n, std::uint16_t word) {
    cfg().layoutCount = static_cast<std::uint16_t>(n);
    for (int i = 0; i < n; ++i) cfg().layout[i] = word;
  }
};

TEST_F(LayoutEditorTest, TypingOnTheLineAfterTheLastAppends) {
  // ID 2, Tab, width 1, Enter: a 16-point input device; then leave and keep
  // the (empty) map.
  Run(std::string("2\t1\r") + kEsc + "n");
  EXPECT_EQ(cfg().layoutCount, 1);
  EXPECT_EQ(cfg().layout[0], 0x0102);
  EXPECT_EQ(cfg().layout[1], 0);
}

TEST_F(LayoutEditorTest, LeavingTheEmptyLineUntouchedAddsNothing) {
  Devices(1, 0x0233);
  Run(std::string(kDown) + kUp + kDown + kEsc);
  EXPECT_EQ(cfg().layoutCount, 1);
  EXPECT_EQ(cfg().layout[1], 0);
}

TEST_F(LayoutEditorTest, ScreenShowsTitleHeadingsAndEntryLines) {
  Devices(2, 0x0233);
  cfg().layout[1] = 0x4102;  // REMOTE
  SnapOnF4();
  Run(std::string(kSnap) + kEsc);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(At(0, 3, 30, 19), "EDIT LAYOUT OFFLINE");
  EXPECT_EQ(At(0, 5, 3, 5), "Entry");
  EXPECT_EQ(At(0, 6, 3, 3), "  1");
  EXPECT_EQ(At(0, 6, 10, 3), "51.");  // the ID field being edited
  EXPECT_EQ(At(0, 7, 1, 70),
            "    2      2    1    Digital remote bus input 16 points        REMOTE ");
  EXPECT_EQ(At(0, 8, 1, 80), std::string(80, ' '));
  EXPECT_EQ(At(0, 24, 5, 50), "Type F8 to remove current entry, moving others up.");
}

TEST_F(LayoutEditorTest, WidthChangeMovesTheMapWhenAccepted) {
  Devices(4, 0x0233);  // two words each: device 3 at 517/773
  cfg().map[0] = {519, 10, 2};  // device 4's inputs
  cfg().map[1] = {517, 20, 2};  // device 3's inputs
  cfg().map[2] = {30, 775, 1};  // device 4's first output
  // Entry 3, width field, 4 words, Enter, Esc, yes.
  Run(std::string(kDown) + kDown + "\t4\r" + kEsc + "y");
  EXPECT_EQ(LayoutWidth(cfg().layout[2]), 4);
  EXPECT_EQ(cfg().layout[2] & 0xFF, 0x33);
  EXPECT_EQ(cfg().map[0], (MapEntry{521, 10, 2}));
  EXPECT_EQ(cfg().map[1], (MapEntry{517, 20, 2}));
  EXPECT_EQ(cfg().map[2], (MapEntry{30, 777, 1}));
}

TEST_F(LayoutEditorTest, WidthChangeKeepsTheMapWhenRefused) {
  Devices(4, 0x0233);
  cfg().map[0] = {519, 10, 2};
  Run(std::string(kDown) + kDown + "\t4\r" + kEsc + "n");
  EXPECT_EQ(LayoutWidth(cfg().layout[2]), 4);
  EXPECT_EQ(cfg().map[0], (MapEntry{519, 10, 2}));
}

TEST_F(LayoutEditorTest, UnsupportedWidthChangesNothing) {
  Devices(2, 0x6233);  // BOTH disabled
  cfg().map[0] = {515, 10, 2};
  // Width 11: two error windows (acknowledged with F10), then Esc leaves with
  // no map question because nothing moved.
  Run(std::string("\t11\r") + kF10 + kF10 + kEsc);
  EXPECT_EQ(cfg().layout[0], 0x6233);
  EXPECT_EQ(cfg().layout[1], 0x6233);
  EXPECT_EQ(cfg().map[0], (MapEntry{515, 10, 2}));
}

TEST_F(LayoutEditorTest, PassingAnUnknownWidthLeavesTheWordAlone) {
  Devices(2, 0x5033);  // length code 16: no width; REMOTE
  cfg().map[0] = {515, 10, 2};
  // Through the empty width field and down: no width was typed, so the
  // device keeps its code and nothing moves (no map question either).
  Run(std::string("\t") + kDown + kEsc);
  EXPECT_EQ(cfg().layout[0], 0x5033);
  EXPECT_EQ(cfg().map[0], (MapEntry{515, 10, 2}));
}

TEST_F(LayoutEditorTest, IdAbove255LeavesTheWordAlone) {
  Devices(2, 0x4233);
  Run(std::string("999\r") + kEsc);
  EXPECT_EQ(cfg().layout[0], 0x4233);
  EXPECT_EQ(cfg().layout[1], 0x4233);
}

TEST_F(LayoutEditorTest, DisableField) {
  Devices(3, 0x8233);  // bit 15 set as if from a foreign file
  // Entry 1: space steps to LOCAL and clears bit 15. Entry 2: "b" selects
  // BOTH and leaves bit 15. Entry 3: "-" steps back from NONE to BOTH.
  Run(std::string("\t\t ") + kDown + "b" + kDown + "-" + kEsc);
  EXPECT_EQ(cfg().layout[0], 0x2233);
  EXPECT_EQ(cfg().layout[1], 0xE233);
  EXPECT_EQ(cfg().layout[2], 0x6233);
}

TEST_F(LayoutEditorTest, CutAndPasteMovesAnEntry) {
  cfg().layoutCount = 3;
  cfg().layout[0] = 0x0001;
  cfg().layout[1] = 0x0002;
  cfg().layout[2] = 0x0008;  // all without width: the map is not touched
  // Cut entry 1, move down one line (now entry 2), paste before it.
  Run(std::string(kF8) + kDown + kF7 + kEsc + "n");
  EXPECT_EQ(cfg().layoutCount, 3);
  EXPECT_EQ(cfg().layout[0], 0x0002);
  EXPECT_EQ(cfg().layout[1], 0x0001);
  EXPECT_EQ(cfg().layout[2], 0x0008);
}

TEST_F(LayoutEditorTest, F8OnTheEmptyLineDoesNothing) {
  Devices(1, 0x0102);
  Run(std::string(kDown) + kF8 + kEsc);
  EXPECT_EQ(cfg().layoutCount, 1);
  EXPECT_EQ(cfg().layout[0], 0x0102);
}

TEST_F(LayoutEditorTest, FullLayout) {
  Devices(256, 0x0008);
  // End twice jumps towards the end, then Down many times: never past 256.
  std::string keys = std::string(kF6) + kF7;  // F7 with 256 entries: nothing
  for (int i = 0; i < 300; ++i) keys += kDown;
  keys += "9\r";  // ID 9 typed on entry 256
  keys += kEsc;
  Run(keys);
  EXPECT_EQ(cfg().layoutCount, 256);
  EXPECT_EQ(cfg().layout[255], 0x0009);
  EXPECT_EQ(cfg().layout[254], 0x0008);
}

TEST_F(LayoutEditorTest, EndOnAFullLayoutStaysOnTheLastEntry) {
  Devices(256, 0x0008);
  std::string keys;
  for (int i = 0; i < 6; ++i) keys += kEnd;
  Run(keys + kHome + "7\r" + kEsc);
  EXPECT_EQ(cfg().layoutCount, 256);
  EXPECT_EQ(cfg().layout[255], 0x0007);
}

TEST_F(LayoutEditorTest, F2OfflineDoesNothing) {
  Devices(1, 0x0102);
  Run(std::string("\x92") + kEsc);
  EXPECT_EQ(cfg().layoutCount, 1);
}

}  // namespace
}  // namespace vantsw::config
