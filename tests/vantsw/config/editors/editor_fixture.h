#pragma once
// Editors driven by scripted keys on the in-memory console, on a fresh
// configuration state. A link that fails the test whenever it is used
// proves that offline paths never reach for the module.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/module_link.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config::testing {

class UntouchableLink : public ModuleLink {
 public:
  bool FetchConfig(ModuleConfig&) override { return Touched(); }
  bool SendConfig(ModuleConfig&) override { return Touched(); }
  bool ReadActualLayout(LayoutTable&, int&) override { return Touched(); }
  bool ReadRegisters(unsigned, std::uint16_t*, int) override { return Touched(); }
  bool WriteRegisters(unsigned, const std::uint16_t*, int) override { return Touched(); }
  void ChangeCommSetup() override { Touched(); }
  std::string LastError() override { return "offline"; }

 private:
  bool Touched() {
    ADD_FAILURE() << "an offline editor used the module link";
    return false;
  }
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenReset();
    ASSERT_TRUE(ScreenInit(&console));
    state.Reset();
  }
  void TearDown() override {
    EXPECT_EQ(console.KeysLeft(), 0u) << "the editor left before all keys were used";
    ScreenExit();
    ScreenReset();
  }

  // F4 (which no editor uses) records the screen rows as they are at that
  // moment of the key script; the editors clear the screen on the way out.
  void SnapOnF4() {
    AddHotKey(kKeyF4, [this](int, int) {
      std::vector<std::string> rows;
      for (int r = 1; r <= 25; ++r) rows.push_back(console.RowText(r));
      snaps.push_back(rows);
    });
  }
  // Text of a snapshot at a 1-based position.
  std::string At(std::size_t snap, int row, int col, int n) const {
    return snaps.at(snap).at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>(col - 1),
                                                                       static_cast<std::size_t>(n));
  }

  std::vector<std::vector<std::string>> snaps;

  MemoryConsole console;
  ConfigState state;
  UntouchableLink link;
};

// Key codes as typed bytes.
inline constexpr char kDown[] = "\x8a";
inline constexpr char kUp[] = "\x8b";
inline constexpr char kLeft[] = "\x8c";
inline constexpr char kRight[] = "\x8d";
inline constexpr char kEsc[] = "\x1b";
inline constexpr char kF6[] = "\x96";
inline constexpr char kF7[] = "\x97";
inline constexpr char kF8[] = "\x98";
inline constexpr char kF10[] = "\x9a";
inline constexpr char kEnd[] = "\xb2";
inline constexpr char kHome[] = "\xb1";
inline constexpr char kSnap[] = "\x94";

}  // namespace vantsw::config::testing
