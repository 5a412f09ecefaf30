/*
 * Drives the optimize-map and print-configuration screens through ScreenTest's scripted keys and
 * temporary working folder. The optimize tests start from a two-entry working map that joins into
 * one. The key answered at the prompt decides whether the map, its length and the changed flag are
 * taken. F4 snapshots capture the screen text part-way through a script. The print tests use a
 * fixed date source, so the written file can be compared byte for byte with ConfigPrintout.
 */
#include <filesystem>

#include "screen_fixture.h"
#include "vantsw/config/optimize_map_screen.h"
#include "vantsw/config/print_config_screen.h"

namespace vantsw::config {
namespace {

using namespace testing;

class OptimizeScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // These two runs continue each other, 10-11 onto 513-514 and 12-14 onto 515-517, so optimizing
    // gives the single entry {10, 513, 5}.
    state.working.map[0] = {12, 515, 3};
    state.working.map[1] = {10, 513, 2};
  }
};

TEST_F(OptimizeScreenTest, AcceptedMapReplacesTheWorkingMap) {
  SnapOnF4();
  // The snap key is typed before the answer, so the snapshot shows the question screen with both
  // entry counts.
  console.Type(std::string(kSnap) + "y");
  OptimizeMapScreen(state);
  EXPECT_EQ(state.working.map[0], (MapEntry{10, 513, 5}));
  EXPECT_EQ(state.working.map[1], MapEntry{});
  EXPECT_EQ(state.mapLength, 1);
  EXPECT_EQ(At(0, 11, 22, 27), "Original map had 2 entries ");
  EXPECT_EQ(At(0, 12, 22, 27), "Optimized map has 1 entries");
  EXPECT_NE(snaps[0][9].find("OPTIMIZE MAP"), std::string::npos);
  EXPECT_EQ(state.configChanged, 1) << "the optimized map is not in any file yet";
}

TEST_F(OptimizeScreenTest, RefusedMapStaysAsItWas) {
  const MapTable before = state.working.map;
  console.Type("n");
  OptimizeMapScreen(state);
  EXPECT_EQ(state.working.map, before);
  EXPECT_EQ(state.mapLength, 2);
  EXPECT_EQ(state.configChanged, 0);
}

// A fixed date makes the file written by the screen match ConfigPrintout exactly; a live date
// could differ between the two calls.
const DateSource kFixedDate = [] { return std::string("12/Dec/26 16:45"); };

TEST_F(ScreenTest, PrintWritesThePrintoutUnderTheDefaultName) {
  console.Type("\r");
  PrintConfigScreen(state, kFixedDate);
  ModuleConfig copy = state.working;
  EXPECT_EQ(ReadAll(dir.File("SYS$PRINT")), ConfigPrintout(copy, kFixedDate));
}

TEST_F(ScreenTest, PrintUnderATypedNameKeepsItsCase) {
  // Folders here are mostly lower case: a name forced to upper case could
  // not reach them.
  std::filesystem::create_directory(dir.File("sub"));
  console.Type("sub/out.txt\r");
  PrintConfigScreen(state, kFixedDate);
  EXPECT_TRUE(std::filesystem::exists(dir.File("sub/out.txt")));
}

TEST_F(ScreenTest, PrintEscWritesNothing) {
  console.Type(kEsc);
  PrintConfigScreen(state, kFixedDate);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ScreenTest, PrintToANameThatCannotBeOpenedAsksAgain) {
  // A folder named BUSY cannot be opened as a file for writing, which forces the error prompt. The
  // keys after the snap leave the screen, so TearDown finds none left over.
  std::filesystem::create_directory(dir.File("BUSY"));
  SnapOnF4();
  console.Type(std::string("BUSY\r") + kSnap + kF10 + kEsc);
  PrintConfigScreen(state, kFixedDate);
  ASSERT_EQ(snaps.size(), 1u);
  // Snapshot index 22 is screen row 23, where the open error is shown.
  EXPECT_NE(snaps[0][22].find("Can't open file \"BUSY\" for write."), std::string::npos);
}

}  // namespace
}  // namespace vantsw::config
