/*
 * Tests the routines that keep a MapTable in step when bus registers or whole layout devices are
 * inserted, removed or resized. RemoveRegister and InsertRegister shift entries lying above the
 * changed register within its bus area. They split any run that spans that register and return
 * kAdjustDone, kAdjustOutOfRange or kAdjustMapFull. The LayoutEntry functions turn a change in a
 * ModuleConfig layout into such shifts at the device's word offset and merge neighbouring entries
 * afterwards. Maps are built with MakeMap and read back with Entries, which stops at the first end
 * marker.
 */
#include "vantsw/config/map_adjust.h"

#include <gtest/gtest.h>

#include <vector>

#include "map_test_util.h"

#include "vantsw/config/map_table.h"

namespace vantsw::config {
namespace {

// before and after hold only the meaningful entries, each as {from, to, count, mask, rotate}. The
// end marker that must follow after is checked separately in the loop.
struct RegisterCase {
  const char* name;
  bool insert;
  unsigned reg;
  std::vector<MapEntry> before;
  std::vector<MapEntry> after;
};

TEST(MapAdjust, RegisterOperations) {
  // Worked example for "split on the from side": removing 525 from the run 520-529 (to 20-29)
  // keeps 520-524 as {520,20,5}. Words 526-529 then move down one to start at 525 as {525,26,4},
  // and mask and rotate are copied to both halves.
  const RegisterCase cases[] = {
      {"split on the from side", false, 525, {{520, 20, 10, 3, 2}},
       {{520, 20, 5, 3, 2}, {525, 26, 4, 3, 2}}},
      {"one-word entry removed", false, 513, {{513, 10, 1}, {600, 11, 1}}, {{599, 11, 1}}},
      {"first word removed", false, 600, {{600, 10, 3}}, {{600, 11, 2}}},
      {"last word removed", false, 602, {{600, 10, 3}}, {{600, 10, 2}}},
      {"split on the to side", false, 602, {{10, 600, 5}}, {{10, 600, 2}, {13, 602, 2}}},
      {"entry above moves down", false, 800, {{900, 10, 1}, {10, 901, 1}}, {{899, 10, 1}, {10, 900, 1}}},
      {"768 is not moved", false, 600, {{768, 10, 1}}, {{768, 10, 1}}},
      {"1024 is not moved", false, 800, {{1024, 10, 1}}, {{1024, 10, 1}}},
      {"inserted before moves up", true, 600, {{600, 10, 3}, {599, 20, 1}}, {{601, 10, 3}, {599, 20, 1}}},
      {"split by insert", true, 602, {{600, 10, 5}}, {{600, 10, 2}, {603, 12, 3}}},
      {"split by insert, to side", true, 602, {{10, 600, 5}}, {{10, 600, 2}, {12, 603, 3}}},
      {"insert leaves 768 alone", true, 700, {{768, 10, 1}}, {{768, 10, 1}}},
  };
  for (const auto& c : cases) {
    MapTable map = MakeMap(c.before);
    const int result = c.insert ? InsertRegister(map, c.reg) : RemoveRegister(map, c.reg);
    EXPECT_EQ(result, kAdjustDone) << c.name;
    EXPECT_EQ(Entries(map), c.after) << c.name;
    // The slot just past the expected entries must have count 0, so a split or a removal leaves a
    // proper end marker behind it.
    EXPECT_EQ(map[c.after.size()].count, 0) << c.name << ": end marker";
  }
}

TEST(MapAdjust, RegisterOutsideTheBusAreasDoesNothing) {
  MapTable map = MakeMap({{600, 10, 3}});
  const MapTable before = map;
  // 0 and 512 are PLC registers, while 1025 and 4000 lie above both bus areas. Both routines
  // reject all four, and the map must stay exactly as it was.
  for (unsigned r : {0u, 512u, 1025u, 4000u}) {
    EXPECT_EQ(RemoveRegister(map, r), kAdjustOutOfRange) << r;
    EXPECT_EQ(InsertRegister(map, r), kAdjustOutOfRange) << r;
  }
  EXPECT_EQ(map, before);
}

TEST(MapAdjust, FullMapStopsAtTheSplitThatNeedsAnEntry501) {
  MapTable map{};
  map[0] = {700, 10, 1};
  // All kMapMax slots are filled. Entry 0 can move down without needing a slot, but splitting
  // {600, 20, 5} at 602 needs one more entry than the table can hold.
  for (int i = 1; i < kMapMax; ++i) map[i] = {600, 20, 5};
  EXPECT_EQ(RemoveRegister(map, 602), kAdjustMapFull);
  // Adjustment runs in table order and stops at the first split it cannot make. Entry 0 has
  // therefore already moved from 700 to 699, while entry 1 is left as it was.
  EXPECT_EQ(map[0].from, 699) << "entries before the split are adjusted";
  EXPECT_EQ(map[1], (MapEntry{600, 20, 5}));
  EXPECT_EQ(MapLength(map), 500);
  EXPECT_EQ(InsertRegister(map, 602), kAdjustMapFull);
}

TEST(MapAdjust, MergeAdjacentEntries) {
  // A run joins the previous one when both from and to continue and mask and rotate are equal.
  // Here 10-13, 14-15 and 16 become one 7-word run, while 17 differs in mask and 18 in rotate, so
  // both stay apart.
  MapTable map = MakeMap({{10, 513, 4, 1, 2}, {14, 517, 2, 1, 2}, {16, 519, 1, 1, 2},
                          {17, 520, 1, 0, 2}, {18, 521, 1, 0, 3}, {30, 600, 1}});
  MergeAdjacentEntries(map);
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{
                              {10, 513, 7, 1, 2}, {17, 520, 1, 0, 2}, {18, 521, 1, 0, 3}, {30, 600, 1}}));
  // The slots freed by merging are cleared to an all-zero entry.
  EXPECT_EQ(map[4], MapEntry{});
}

TEST(MapAdjust, MergeNeverWrapsACount) {
  // Joining these runs would give a count of 66000, which does not fit in a 16-bit word, so the
  // two entries stay separate.
  MapTable map = MakeMap({{1, 1, 65000}, {65001, 65001, 1000}});
  MergeAdjacentEntries(map);
  EXPECT_EQ(MapLength(map), 2);
}

// Three devices of two words each: words 513/769, 515/771, 517/773.
ModuleConfig ThreeDevices() {
  ModuleConfig cfg;
  cfg.layoutCount = 3;
  // 0x0233 is id 0x33 with length code 2, a width of 2 words. The three devices therefore sit at
  // word offsets 0, 2 and 4 from both 513 and 769.
  for (int i = 0; i < 3; ++i) cfg.layout[i] = 0x0233;
  return cfg;
}

TEST(MapAdjust, ResizeMovesEverythingAboveTheDevice) {
  ModuleConfig cfg = ThreeDevices();
  MapTable map = MakeMap({{515, 10, 2}, {20, 771, 2}, {517, 30, 2}, {513, 40, 2}});
  // Growing device 2 from 2 to 4 words opens two words at its end. Device 3's entry at 517 moves
  // up to 519, while device 2's own words and device 1's stay put. The call returns 1 when the map
  // was adjusted and 0 when the old and new sizes are equal.
  EXPECT_EQ(LayoutEntryResized(map, cfg, 2, 2, 4), 1);
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{515, 10, 2}, {20, 771, 2}, {519, 30, 2}, {513, 40, 2}}));
  EXPECT_EQ(LayoutEntryResized(map, cfg, 2, 4, 4), 0);
  // Shrinking device 1 from 2 to 1 word removes its last word, 514 and 770, in both areas. The run
  // at 513 loses one word, and every entry above it moves down by one.
  EXPECT_EQ(LayoutEntryResized(map, cfg, 1, 2, 1), 1);
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{514, 10, 2}, {20, 770, 2}, {518, 30, 2}, {513, 40, 1}}));
}

TEST(MapAdjust, RemovedDeviceTakesItsEntriesAndNeighboursMerge) {
  ModuleConfig cfg = ThreeDevices();
  MapTable map = MakeMap({{513, 10, 2}, {515, 100, 2}, {20, 771, 2}, {517, 12, 2}});
  // Device 2's words 515-516 and 771-772 go, together with the entries on them. {517,12,2} moves
  // to 515 and continues {513,10,2}, so the two merge into {513,10,4}.
  LayoutEntryRemoved(map, cfg, 2);
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{513, 10, 4}}));
}

TEST(MapAdjust, InsertedDeviceMovesLaterDevices) {
  ModuleConfig cfg = ThreeDevices();  // the new device is entry 2
  MapTable map = MakeMap({{513, 10, 2}, {515, 12, 2}, {20, 771, 2}});
  // cfg already lists the new device as entry 2, so its two words open at offset 2. Entries from
  // 515 and from 771 move up by two, while device 1's entry stays.
  LayoutEntryInserted(map, cfg, 2);
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{513, 10, 2}, {517, 12, 2}, {20, 773, 2}}));
}

TEST(MapAdjust, DeviceWithoutAWidthCountsAsNoWords) {
  ModuleConfig cfg = ThreeDevices();
  // Length code 16 has no width, so device 1 counts as 0 words when the offsets of later devices
  // are summed.
  cfg.layout[0] = 0x1033;  // length code 16: no width
  MapTable map = MakeMap({{513, 10, 1}, {514, 20, 1}});
  // Entry 2 starts at word offset 0, so words 515 onwards move.
  EXPECT_EQ(LayoutEntryResized(map, cfg, 2, 2, 3), 1);
  // No entry lies at 515 or above, so the map stays the same even though the call reports an
  // adjustment.
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{513, 10, 1}, {514, 20, 1}}));
  LayoutEntryRemoved(map, cfg, 1);  // no words to remove
  EXPECT_EQ(Entries(map), (std::vector<MapEntry>{{513, 10, 1}, {514, 20, 1}}));
}

}  // namespace
}  // namespace vantsw::config
