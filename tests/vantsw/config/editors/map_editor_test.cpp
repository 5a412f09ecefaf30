#include "vantsw/config/editors/map_editor.h"

#include "editor_fixture.h"
#include "vantsw/config/map_table.h"

namespace vantsw::config {
namespace {

using namespace testing;

class MapEditorTest : public EditorTest {
 protected:
  void Run(const std::string& keys) {
    console.Type(keys);
    RunMapEditor(state, false, &link);
  }
  MapTable& map() { return state.working.map; }
  void Fill(int n, MapEntry e) {
    for (int i = 0; i < n; ++i) map()[i] = e;
  }
};

TEST_F(MapEditorTest, TypingOnTheBlankLineAppendsAnEntryWithCount1) {
  Run(std::string("600\t10\r") + kEsc);
  EXPECT_EQ(map()[0], (MapEntry{600, 10, 1, 0, 0}));
  EXPECT_EQ(map()[1], MapEntry{}) << "the blank line left untouched stays empty";
  EXPECT_EQ(MapLength(map()), 1);
}

TEST_F(MapEditorTest, LeavingTheBlankLineUntouchedAddsNothing) {
  Fill(1, {600, 10, 2});
  Run(std::string(kDown) + kUp + kEsc);
  EXPECT_EQ(MapLength(map()), 1);
  EXPECT_EQ(map()[1], MapEntry{});
}

TEST_F(MapEditorTest, BitFieldsAndRotate) {
  Fill(1, {600, 10, 2});
  // From, To, Count, then sixteen bits: N (not copied) on all of them moves
  // field by field onto Rotate; 20 is stored as 4 once the line is drawn.
  SnapOnF4();
  Run(std::string("\t\t\t") + "NNNNNNNNNNNNNNNN" + "20" + kDown + kSnap + kEsc + "n" + "y");
  EXPECT_EQ(map()[0].mask, 0xFFFF);
  EXPECT_EQ(map()[0].rotate, 4);
  EXPECT_EQ(At(0, 7, 44, 19), "NNNN NNNN NNNN NNNN");
  EXPECT_EQ(At(0, 7, 65, 2), " 4");
  EXPECT_EQ(At(0, 7, 4, 16), " 600 (IBS IN)   ");
  EXPECT_EQ(At(0, 3, 30, 16), "EDIT MAP OFFLINE");
}

TEST_F(MapEditorTest, BitKeys) {
  Fill(1, {600, 10, 2, 0x0F00, 0});
  // To the bit fields; Tab jumps a group of four; space toggles in place;
  // "y" clears and moves on.
  Run(std::string("\t\t\t") + " " + "\t" + "y" + "-" + kEsc);
  // bit 15 toggled on; Tab to bit 11 (set): "y" clears it; "-" sets bit 10 again.
  EXPECT_EQ(map()[0].mask, 0x8700 | 0x0400);
}

TEST_F(MapEditorTest, InvalidEntriesRemovedOnRequest) {
  Fill(3, {600, 10, 2});
  map()[1].mask = 0xFFFF;
  Run(std::string(kEsc) + "y");
  EXPECT_EQ(MapLength(map()), 2);
  EXPECT_EQ(map()[1], (MapEntry{600, 10, 2}));
}

TEST_F(MapEditorTest, RemovingInvalidEntriesFromTheBlankLineLeavesZerosAfterTheEnd) {
  Fill(3, {600, 10, 2});
  map()[1].mask = 0xFFFF;
  // On the blank line after the last entry, then Esc and remove.
  Run(std::string(kEnd) + kEnd + kEsc + "y");
  EXPECT_EQ(MapLength(map()), 2);
  EXPECT_EQ(map()[2], MapEntry{}) << "no count-1 placeholder left behind";
}

TEST_F(MapEditorTest, InvalidEntryKeptWhenBothQuestionsAreRefusedThenAccepted) {
  Fill(3, {600, 10, 2});
  // Entry 2's count edited to 0 stays inside the map until the exit check.
  // No, no: back on entry 2 (the last invalid one), where a count of 5 makes
  // it valid again.
  Run(std::string(kDown) + "\t\t0\r" + kEsc + "n" + "n" + "\t\t5\r" + kEsc);
  EXPECT_EQ(map()[1].count, 5);
  EXPECT_EQ(MapLength(map()), 3);
}

TEST_F(MapEditorTest, NoThenYesLeavesTheInvalidEntry) {
  Fill(3, {600, 10, 2});
  map()[1].mask = 0xFFFF;
  Run(std::string(kEsc) + "n" + "y");
  EXPECT_EQ(map()[1].mask, 0xFFFF);
  EXPECT_EQ(map()[2], (MapEntry{600, 10, 2}));
}

TEST_F(MapEditorTest, FullMap) {
  Fill(500, {1, 600, 1});
  std::string keys = std::string(kF6) + kF7;  // nothing with 500 entries
  for (int i = 0; i < 520; ++i) keys += kDown;
  keys += "7\r";  // From of entry 500
  Run(keys + kEsc);
  EXPECT_EQ(MapLength(map()), 500);
  EXPECT_EQ(map()[499], (MapEntry{7, 600, 1}));
  EXPECT_EQ(map()[498], (MapEntry{1, 600, 1}));
}

TEST_F(MapEditorTest, InsertAndRemoveKeepTheEnd) {
  Fill(2, {600, 10, 2});
  map()[1].from = 700;
  map()[3] = {5, 5, 5};  // junk beyond the end marker must stay beyond it
  // F8 on entry 1 (clipboard := it), Down, F7 pastes it after entry 700.
  Run(std::string(kF8) + kDown + kF7 + kEsc);
  EXPECT_EQ(map()[0], (MapEntry{700, 10, 2}));
  EXPECT_EQ(map()[1], (MapEntry{600, 10, 2}));
  EXPECT_EQ(MapLength(map()), 2);
}

TEST_F(MapEditorTest, PasteOnTheBlankLineAppends) {
  Fill(1, {600, 10, 2});
  Run(std::string(kF6) + kDown + kF7 + kEsc);
  EXPECT_EQ(MapLength(map()), 2);
  EXPECT_EQ(map()[1], (MapEntry{600, 10, 2}));
  EXPECT_EQ(map()[2], MapEntry{});
}

TEST_F(MapEditorTest, OversizedNumbersStayInTheirField) {
  Fill(2, {600, 10, 2});
  // Five nines into the four-character count field: 9999, nothing spills.
  Run(std::string("\t\t99999\r") + kEsc);
  EXPECT_EQ(map()[0], (MapEntry{600, 10, 9999}));
  EXPECT_EQ(map()[1], (MapEntry{600, 10, 2}));
}

}  // namespace
}  // namespace vantsw::config
