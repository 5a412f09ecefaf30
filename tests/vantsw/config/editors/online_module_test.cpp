// The online editors against a simulated module over a real link: what
// the module's registers hold while the editor runs and when it ends.

#include <gtest/gtest.h>

#include "tests/vantsw/config/transfer/sim_link.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/layout_editor.h"
#include "vantsw/config/editors/map_editor.h"
#include "vantsw/config/layout_codes.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/link_module.h"
#include "vantsw/config/transfer/transfer.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config::testing {
namespace {

LinkHandle* g_link = nullptr;

constexpr char kDown[] = "\x8a", kRight[] = "\x8d", kEsc[] = "\x1b", kF10[] = "\x9a";
constexpr char kF4[] = "\x94", kF5[] = "\x95";  // keys no editor uses: the test's own

class OnlineModuleTest : public SimLinkTest {
 protected:
  void SetUp() override {
    ScreenReset();
    ASSERT_TRUE(ScreenInit(&console));
    state.Reset();
  }
  void TearDown() override {
    EXPECT_EQ(console.KeysLeft(), 0u);
    g_link = nullptr;
    ScreenExit();
    ScreenReset();
    SimLinkTest::TearDown();
  }
  void Start() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    g_link = link;
  }
  void PutEntry(int e, MapEntry m) {
    const unsigned r = MapEntryRegister(e);
    const std::uint16_t w[5] = {m.from, m.to, m.count, m.mask, m.rotate};
    for (int i = 0; i < 5; ++i) Module().Set(static_cast<int>(r) + i, w[i]);
  }
  MapEntry EntryOnModule(int e) {
    const int r = static_cast<int>(MapEntryRegister(e));
    return {Module().Get(r), Module().Get(r + 1), Module().Get(r + 2), Module().Get(r + 3), Module().Get(r + 4)};
  }
  // Runs `then` when the key arrives, at that moment of the key script.
  void OnKey(int key, std::function<void()> then) {
    AddHotKey(key, [then](int, int) { then(); });
  }

  MemoryConsole console;
  ConfigState state;
  LinkModule module{[] { return g_link; }};
};

// A map shortened by a send leaves its old entries on the module behind
// the two ending entries. Appending entries one by one must end the map on
// the module after each of them, or an old entry joins the map again.
TEST_F(OnlineModuleTest, MapEditorKeepsTheModulesMapEndedAfterEachAppendedEntry) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int e = 1; e <= 5; ++e) PutEntry(e, {static_cast<std::uint16_t>(600 + e), 10, 1});
  ModuleConfig shorter = DefaultConfig();
  shorter.map[0] = {601, 10, 1};
  ASSERT_TRUE(SendConfig(link, shorter)) << LinkLastError(link);  // 1 entry, ends at 2 and 3
  ASSERT_EQ(EntryOnModule(4), (MapEntry{604, 10, 1})) << "the old entry is still there";

  MapEntry after_third{}, after_fourth{};
  OnKey(kKeyF4, [&] { after_third = EntryOnModule(4); });
  OnKey(kKeyF5, [&] { after_fourth = EntryOnModule(5); });
  // On the blank line after entry 1: entries 2, 3 and 4 typed in turn.
  std::string keys = kDown;
  for (const char* from : {"700", "701", "702"}) keys += std::string(from) + kRight + "20" + kRight + "2\r";
  keys.insert(keys.find("702"), kF4);
  console.Type(keys + kF5 + kEsc);
  RunMapEditor(state, true, &module);

  EXPECT_EQ(after_third, MapEntry{}) << "entry 4 was the old 604 once entry 3 was written";
  EXPECT_EQ(after_fourth, MapEntry{});
  EXPECT_EQ(EntryOnModule(4), (MapEntry{702, 20, 2}));
  ModuleConfig back = DefaultConfig();
  ASSERT_TRUE(FetchConfig(link, back));
  EXPECT_EQ(MapLength(back.map), 4);
}

TEST_F(OnlineModuleTest, MapEditorWritesAFailedEntryAgainNotTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(Start());
  PutEntry(1, {600, 10, 2});
  PutEntry(2, {601, 11, 2});
  PutEntry(3, {});
  const int entry2 = static_cast<int>(MapEntryRegister(2));
  Module().RefuseWrites(entry2, entry2 + 4);
  MapEntry before_esc{};
  OnKey(kKeyF4, [&] { Module().RefuseWrites(entry2, entry2 + 4, false); });
  OnKey(kKeyF5, [&] { before_esc = EntryOnModule(2); });
  // Entry 2's To becomes 7; Down writes it and the module refuses (F10 to
  // the error window). The module takes writes again (F4); the next key
  // (Up) is when the editor tries again.
  console.Type(std::string(kDown) + kRight + "7" + kDown + kF10 + kF4 + "\x8b" + kF5 + kEsc);
  RunMapEditor(state, true, &module);

  EXPECT_EQ(before_esc, (MapEntry{601, 7, 2})) << "written again before the editor's closing send";
  std::vector<std::string> entry_writes;
  for (const auto& line : Requests())
    if (line.rfind("WRITE 20", 0) == 0) entry_writes.push_back(line);
  ASSERT_GE(entry_writes.size(), 2u);
  EXPECT_EQ(entry_writes[0].rfind("WRITE 2054 5 ERROR", 0), 0u) << entry_writes[0];
  EXPECT_EQ(entry_writes[1], "WRITE 2054 5") << "the same entry, not the one the cursor went to";
}

// Removing a device moves the bus registers of the devices after it; the
// answer yes to the map question must reach the module, not just the
// working copy.
TEST_F(OnlineModuleTest, LayoutEditorSendsTheAdjustedMapAfterYes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Module().Set(1025, 4);
  for (int i = 0; i < 4; ++i) Module().Set(1026 + i, 0x0233);  // two words each: device 3 at 517/773
  PutEntry(1, {519, 10, 2});  // device 4's inputs
  PutEntry(2, {517, 20, 2});  // device 3's inputs
  PutEntry(3, {30, 775, 1});  // device 4's first output
  PutEntry(4, {});
  PutEntry(5, {});
  // Entry 3, width field, 4 words, Enter, Esc, yes.
  console.Type(std::string(kDown) + kDown + "\t4\r" + kEsc + "y");
  RunLayoutEditor(state, true, &module);

  EXPECT_EQ(EntryOnModule(1), (MapEntry{521, 10, 2}));
  EXPECT_EQ(EntryOnModule(2), (MapEntry{517, 20, 2}));
  EXPECT_EQ(EntryOnModule(3), (MapEntry{30, 777, 1}));
  EXPECT_EQ(state.working.map[0], (MapEntry{521, 10, 2})) << "the working copy holds it too";
  EXPECT_EQ(LayoutWidth(Module().Get(1028)), 4);
}

}  // namespace
}  // namespace vantsw::config::testing
