#include "vantsw/config/editors/config_screen.h"

#include "editor_fixture.h"

namespace vantsw::config {
namespace {

using namespace testing;

class ConfigScreenTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    state.ResetToDefault();
  }
  void Run(const std::string& keys) {
    console.Type(keys);
    RunConfigScreen(state, false, &link);
  }
  ModuleConfig& cfg() { return state.working; }
};

TEST_F(ConfigScreenTest, DefaultRecordShows9600EvenBcc) {
  SnapOnF4();
  Run(std::string(kSnap) + kEsc);
  EXPECT_EQ(At(0, 3, 37, 7), "OFFLINE");
  EXPECT_EQ(At(0, 5, 8, 15), "Disable outputs");
  EXPECT_EQ(At(0, 5, 52, 3), "NO ");
  EXPECT_EQ(At(0, 9, 52, 6), "CLEAR ");
  EXPECT_EQ(At(0, 10, 52, 3), "YES");
  EXPECT_EQ(At(0, 13, 52, 6), "  0   ");
  EXPECT_EQ(At(0, 15, 52, 5), "9600 ");
  EXPECT_EQ(At(0, 16, 52, 4), "EVEN");
  EXPECT_EQ(At(0, 17, 52, 3), "BCC");
  EXPECT_EQ(state.configChanged, 0) << "looking changes nothing";
}

TEST_F(ConfigScreenTest, DigitsBuildANumberUntilTheFieldIsLeft) {
  const std::string toField7 = "\r\r\r\r\r\r\r";
  Run(toField7 + "123" + kUp + kDown + "4" + kEsc);
  EXPECT_EQ(cfg().option2, 4);
  EXPECT_EQ(state.configChanged, 1);
}

TEST_F(ConfigScreenTest, NumberKeys) {
  const std::string toField7 = "\r\r\r\r\r\r\r";
  const struct { std::string keys; std::uint16_t start, result; } cases[] = {
      {"123", 0, 123},
      {"-", 0, 0},              // stays 0, still counts as a change
      {"-", 5, 4},
      {"++", 65535, 1},         // 16-bit wrap
      {"\xb8", 77, 0},          // Delete
      {"\xb9", 123, 12},        // Backspace
      {"99999", 0, 34463},      // 16-bit: 99999 mod 65536
  };
  for (const auto& c : cases) {
    state.configChanged = 0;
    cfg().option2 = c.start;
    Run(toField7 + c.keys + kEsc);
    EXPECT_EQ(cfg().option2, c.result) << c.keys;
    EXPECT_EQ(state.configChanged, 1) << c.keys;
  }
}

TEST_F(ConfigScreenTest, ToggleKeys) {
  // Space on fields 0..6 flips option word 1's bits 0..6.
  std::string keys;
  for (int f = 0; f < 7; ++f) keys += " \r";
  Run(keys + kEsc);
  EXPECT_EQ(cfg().option1, 0x7F);

  // Baud index 15 wraps to 0 with space, and back with "-".
  cfg().option3 = 15 | 0x100;
  state.configChanged = 0;
  Run(std::string(kEnd) + kUp + " " + kEsc);
  EXPECT_EQ(cfg().option3, 0x100);
  Run(std::string(kEnd) + kUp + "-" + kEsc);
  EXPECT_EQ(cfg().option3, 15 | 0x100);

  // End lands on parity (field 9), not on the error check.
  Run(std::string(kEnd) + " " + kDown + "+" + kEsc);
  EXPECT_EQ(cfg().option3, 15 | 0x200);
}

TEST_F(ConfigScreenTest, DigitsElsewhereChangeNothing) {
  Run(std::string("5") + kEsc);
  EXPECT_EQ(cfg(), DefaultConfig());
  EXPECT_EQ(state.configChanged, 0);
}

TEST_F(ConfigScreenTest, F3AndF5OpenTheEditorsAndComeBack) {
  SnapOnF4();
  // F3: the layout editor; Esc back. F5: the map editor; Esc back. Then the
  // form again.
  Run(std::string("\x93") + kSnap + kEsc + "\x95" + kSnap + kEsc + kSnap + kEsc);
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(At(0, 3, 30, 19), "EDIT LAYOUT OFFLINE");
  EXPECT_EQ(At(1, 3, 30, 16), "EDIT MAP OFFLINE");
  EXPECT_EQ(At(2, 5, 8, 15), "Disable outputs");
}

TEST_F(ConfigScreenTest, LayoutAndMapEditsMakeQuitAsk) {
  const struct { std::string keys; int changed; } cases[] = {
      {std::string("\x93") + kEsc + kEsc, 0},          // layout editor, nothing typed
      {std::string("\x93") + "8\r" + kEsc + kEsc, 1},  // a device appended
      {std::string("\x95") + kEsc + kEsc, 0},          // map editor, nothing typed
      {std::string("\x95") + "5\t600\r" + kEsc + kEsc, 1},  // an entry appended
  };
  for (const auto& c : cases) {
    state.ResetToDefault();
    state.configChanged = 0;
    Run(c.keys);
    EXPECT_EQ(state.configChanged, c.changed) << c.keys;
  }
}

}  // namespace
}  // namespace vantsw::config
