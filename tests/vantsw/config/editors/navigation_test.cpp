// Where the cursor lands after the moving keys of the layout and map
// editors: a marker typed at the end shows which entry and field it is.

#include "editor_fixture.h"
#include "vantsw/config/editors/layout_editor.h"
#include "vantsw/config/editors/map_editor.h"

namespace vantsw::config {
namespace {

using namespace testing;

// Builds a key script of one key repeated n times; n of zero or less gives an empty script.
std::string Times(const char* key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

using NavigationTest = EditorTest;

// Each case types its moving keys on 30 entries, then "7" as an ID and Esc; the entry whose word
// became 0x0007 shows where the cursor stood, and 31 is the blank line after the last.
TEST_F(NavigationTest, LayoutEditorKeys) {
  const char kPgDn[] = "\xba", kPgUp[] = "\xbb";
  const struct { std::string keys; int entry; } cases[] = {
      {kPgDn, 2},
      {Times(kPgDn, 3), 4},
      {Times(kDown, 5) + kPgUp, 6},
      {std::string(kPgDn) + kPgDn + kPgUp, 2},
      {std::string(kEnd) + kEnd + kHome, 12},
      {std::string(kEnd) + kEnd + kEnd + kHome, 31},  // the line after the last
      {Times(kDown, 4) + kHome, 1},
      {Times(kDown, 15) + kHome, 5},
      {Times(kDown, 15) + kHome + kHome, 1},
      {Times(kDown, 40), 31},
      {Times(kDown, 3) + "\r", 5},
  };
  for (const auto& c : cases) {
    // Every case starts from the same 30 words of 0x0008, so a 7 left by an earlier case cannot be
    // counted again.
    state.Reset();
    state.working.layoutCount = 30;
    for (int i = 0; i < 30; ++i) state.working.layout[i] = 0x0008;
    console.Type(c.keys + "7" + kEsc);
    RunLayoutEditor(state, false, &link);
    // Stays 0 when no entry took the marker; if several did, the last one wins.
    int found = 0;
    for (int i = 0; i < 31; ++i)
      if (state.working.layout[i] == 0x0007) found = i + 1;
    EXPECT_EQ(found, c.entry) << "keys of case for entry " << c.entry;
  }
}

// Entries hold their own numbers so the first column shows which one each row draws: rows 6 to 17
// show twelve entries, 5 to 16 after fifteen Downs.
TEST_F(NavigationTest, LayoutListScrolls) {
  state.working.layoutCount = 30;
  for (int i = 0; i < 30; ++i) state.working.layout[i] = static_cast<std::uint16_t>(i + 1);
  SnapOnF4();
  console.Type(Times(kDown, 15) + kSnap + Times(kUp, 15) + kSnap + kEsc);
  RunLayoutEditor(state, false, &link);
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(At(0, 6, 3, 3), "  5");   // first visible line
  EXPECT_EQ(At(0, 17, 3, 3), " 16");  // the current entry, last line
  EXPECT_EQ(At(1, 6, 3, 3), "  1");
  EXPECT_EQ(At(1, 17, 3, 3), " 12");
}

// Three Tabs reach bit 15 and each further Tab jumps four bits, so four Tabs set 0x0800 and six
// set 0x0008; back-tab from bit 7 steps one bit up, to 0x0100.
TEST_F(NavigationTest, MapEditorFieldKeys) {
  const char kBackTab[] = "\x89";
  const struct { std::string keys; MapEntry result; } cases[] = {
      {"\t\t\t\tN", {600, 10, 2, 0x0800, 0}},
      {"\t\t\t\t\t\tN", {600, 10, 2, 0x0008, 0}},
      {"\t\t\t\t\t\t\t5", {600, 10, 2, 0, 5}},
      {std::string("\t\t\t\t\t") + kBackTab + "N", {600, 10, 2, 0x0100, 0}},
      {std::string("\t\t\t") + kBackTab + "9", {600, 10, 9, 0, 0}},
      {std::string(kEnd) + "3", {600, 10, 2, 0, 3}},
      {std::string(kEnd) + kHome + "44", {44, 10, 2, 0, 0}},
      {std::string(kRight) + kRight + kLeft + "55", {600, 55, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    state.Reset();
    state.working.map[0] = {600, 10, 2, 0, 0};
    console.Type(c.keys + kEsc);
    RunMapEditor(state, false, &link);
    EXPECT_EQ(state.working.map[0], c.result) << c.keys;
  }
}

}  // namespace
}  // namespace vantsw::config
