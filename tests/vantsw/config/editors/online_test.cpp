// The online paths of the editors against a recording link: which registers
// each key writes, and that a failing link is reported and survives.

#include <chrono>
#include <vector>

#include "editor_fixture.h"
#include "vantsw/config/editors/config_screen.h"
#include "vantsw/config/editors/config_screen_idle.h"
#include "vantsw/config/editors/layout_editor.h"
#include "vantsw/config/editors/map_editor.h"
#include "vantsw/ui/screen_state.h"
#include "vantsw/ui/spinner.h"

namespace vantsw::config {
namespace {

using namespace testing;

class RecordingLink : public ModuleLink {
 public:
  struct Write {
    unsigned first;
    std::vector<std::uint16_t> values;
  };

  ModuleConfig module = DefaultConfig();  // what the module holds
  std::vector<Write> writes;
  int sends = 0;
  bool fail = false;

  bool FetchConfig(ModuleConfig& cfg) override {
    if (fail) return false;
    cfg = module;
    return true;
  }
  bool SendConfig(ModuleConfig& cfg) override {
    if (fail) return false;
    module = cfg;
    ++sends;
    return true;
  }
  bool ReadActualLayout(LayoutTable& layout, int& count) override {
    layout.fill(0);
    layout[0] = 0x0102;
    count = 1;
    return !fail;
  }
  bool ReadRegisters(unsigned first, std::uint16_t* values, int n) override {
    for (int i = 0; i < n; ++i) values[i] = static_cast<std::uint16_t>(first == 1801 ? 123 : 0);
    if (first == 1795 && n == 7) {
      values[0] = module.option1;
      values[1] = module.option2;
      values[2] = module.option3;
      values[6] = 123;
    }
    return !fail;
  }
  bool WriteRegisters(unsigned first, const std::uint16_t* values, int n) override {
    if (fail) return false;
    writes.push_back({first, std::vector<std::uint16_t>(values, values + n)});
    return true;
  }
  std::string LastError() override { return "No reply"; }
};

class OnlineTest : public EditorTest {
 protected:
  RecordingLink module;
};

TEST_F(OnlineTest, LayoutEditorWritesEntriesAsTheCursorMoves) {
  module.module.layoutCount = 2;
  module.module.layout[0] = 0x0233;
  module.module.layout[1] = 0x0233;
  SnapOnF4();
  console.Type(std::string("5") + kDown + kSnap + kEsc);
  RunLayoutEditor(state, true, &module);
  ASSERT_EQ(module.writes.size(), 1u);
  EXPECT_EQ(module.writes[0].first, 1026u);
  EXPECT_EQ(module.writes[0].values, std::vector<std::uint16_t>{0x0205});
  EXPECT_EQ(module.sends, 1) << "the whole configuration at Esc";
  EXPECT_EQ(At(0, 3, 30, 18), "EDIT LAYOUT ONLINE");
  EXPECT_EQ(At(0, 25, 5, 8), "Type F2 ");
}

TEST_F(OnlineTest, F2LoadsTheActualLayoutAndDropsTheMapQuestion) {
  module.module.layoutCount = 1;
  module.module.layout[0] = 0x0233;
  // F8 would ask about the map; F2 clears that, so Esc asks nothing.
  console.Type(std::string(kF8) + "\x92" + kEsc);
  RunLayoutEditor(state, true, &module);
  EXPECT_EQ(state.working.layoutCount, 1);
  EXPECT_EQ(state.working.layout[0], 0x0102);
}

TEST_F(OnlineTest, FailedFetchEndsTheEditorWithTheLinkError) {
  module.fail = true;
  SnapOnF4();
  console.Type(std::string(kSnap) + kF10);
  RunLayoutEditor(state, true, &module);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snaps[0][22].find("No reply"), std::string::npos);
}

TEST_F(OnlineTest, MapEditorWritesTheChangedEntryAndShowsTheScanTime) {
  module.module.map[0] = {600, 10, 2};
  module.module.map[1] = {601, 11, 2};
  SnapOnF4();
  console.Type(std::string(kDown) + "\t7" + kRight + kSnap + kEsc);
  RunMapEditor(state, true, &module);
  // Entry 2 is the last: the entry after it goes out as zeros with it.
  ASSERT_EQ(module.writes.size(), 2u);
  EXPECT_EQ(module.writes[0].first, 2054u);
  EXPECT_EQ(module.writes[0].values, (std::vector<std::uint16_t>{601, 7, 2, 0, 0}));
  EXPECT_EQ(module.writes[1].first, 2059u);
  EXPECT_EQ(module.writes[1].values, (std::vector<std::uint16_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(module.sends, 1);
  EXPECT_EQ(At(0, 4, 62, 9), "Scan Time");
  EXPECT_EQ(At(0, 4, 72, 4), "12.3");
}

TEST_F(OnlineTest, ConfigScreenWritesOnlyTheOptionWords) {
  console.Type(std::string(" ") + kEsc);
  RunConfigScreen(state, true, &module);
  // Space then Esc at once: the change is written on the way out.
  ASSERT_EQ(module.writes.size(), 1u);
  EXPECT_EQ(module.writes[0].first, 1795u);
  EXPECT_EQ(module.writes[0].values, (std::vector<std::uint16_t>{1, 0, 13}));
  EXPECT_EQ(module.sends, 0) << "the layout and the map are not sent by this screen";
  EXPECT_EQ(state.configChanged, 0);
}

TEST_F(OnlineTest, ConfigScreenKeepsTheFlagOfUnsavedEditsInMemory) {
  state.configChanged = 1;  // offline edits not yet written to a file
  console.Type(kEsc);
  RunConfigScreen(state, true, &module);
  EXPECT_TRUE(module.writes.empty()) << "nothing was changed on this screen";
  EXPECT_EQ(state.configChanged, 1) << "Quit must still ask";
}

// Runs the installed idle routine during its first register write, as the
// real link does while it waits for the reply.
class WaitingLink : public RecordingLink {
 public:
  void InstallIdleRoutine(int (*routine)(std::uintptr_t), std::uintptr_t argument) override {
    idle = routine;
    arg = argument;
  }
  bool WriteRegisters(unsigned first, const std::uint16_t* values, int n) override {
    if (idle && !waited) waited = true, idle(arg);
    return RecordingLink::WriteRegisters(first, values, n);
  }
  int (*idle)(std::uintptr_t) = nullptr;
  std::uintptr_t arg = 0;
  bool waited = false;
};

TEST_F(OnlineTest, EscForTheLayoutEditorTypedDuringAWaitLeavesOnlyTheEditor) {
  WaitingLink waiting;
  // F3, ID 5, Down (the entry write waits, and the Esc typed meanwhile is
  // the editor's), then a second Esc for the configuration screen.
  console.Type(std::string("\x93") + "5" + kDown + kEsc + kEsc);
  RunConfigScreen(state, true, &waiting);
  EXPECT_TRUE(waiting.waited);
  EXPECT_EQ(waiting.module.layout[0], 0x0005);
  ClearConfigScreenLeave();
}

TEST_F(OnlineTest, IdleRoutineKeepsKeysForTheScreenAndTurnsTheSpinner) {
  ClearConfigScreenLeave();
  // The spinner turns through its four characters from wherever an
  // earlier wait left it.
  const std::string kTurn = "\xC4\\\xB3/";
  console.Type("a");
  EXPECT_EQ(ConfigScreenIdle(0), 1);
  EXPECT_FALSE(ConfigScreenLeaveRequested());
  const std::size_t at = kTurn.find(static_cast<char>(console.CharAt(1, 80)));
  ASSERT_NE(at, std::string::npos);
  // It turns a few steps a second, however often the link waits.
  auto now = std::chrono::steady_clock::now() + std::chrono::hours(1);
  Screen().now = [&now] { return now; };
  EXPECT_EQ(ConfigScreenIdle(0), 1);
  EXPECT_EQ(static_cast<char>(console.CharAt(1, 80)), kTurn[(at + 1) % 4]);
  EXPECT_EQ(ConfigScreenIdle(0), 1);
  EXPECT_EQ(static_cast<char>(console.CharAt(1, 80)), kTurn[(at + 1) % 4]) << "within a step";
  now += kSpinnerStep;
  console.Type(kEsc);
  EXPECT_EQ(ConfigScreenIdle(0), 1) << "the wait goes on; the screen ends afterwards";
  EXPECT_EQ(static_cast<char>(console.CharAt(1, 80)), kTurn[(at + 2) % 4]);
  EXPECT_TRUE(ConfigScreenLeaveRequested());
  EXPECT_EQ(GetKey(0), 'a');
  EXPECT_EQ(GetKey(0), kKeyEsc);
  ClearConfigScreenLeave();
}

}  // namespace
}  // namespace vantsw::config
