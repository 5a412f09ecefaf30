// Every operation that talks to the module works without reading keys:
// what it shows must reach the terminal while it works, not when it is
// over. Against the paced simulated module, each update of the terminal
// is noted with how many requests the module had answered by then.
#include <functional>
#include <string>
#include <vector>

#include "sim_screen_fixture.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/layout_editor.h"
#include "vantsw/config/print_config_screen.h"
#include "vantsw/config/transfer/link_module.h"
#include "vantsw/config/transfer/transfer_menu.h"

namespace vant_testing {
namespace {

using namespace vantsw::config;

class LongOperationTest : public SimScreenTest {
 protected:
  struct Update {
    std::string screen;
    size_t requests;
  };
  std::vector<Update> updates;
};

TEST_F(LongOperationTest, ProgressIsShownWhileTheModuleAnswers) {
  vantsim::SimOptions options;
  options.actual_given = true;  // a ring of 200 devices: four reads of its layout
  options.actual.assign(200, 0x0102);
  ASSERT_NO_FATAL_FAILURE(Connect(options, true));
  ConfigState state;
  state.ResetToDefault();
  ModuleConfig& cfg = state.working;
  // Enough to send for a while: twenty map entries, eight devices.
  cfg.layoutCount = 8;
  for (int i = 0; i < 8; ++i) cfg.layout[i] = 0x0102;
  for (int i = 0; i < 20; ++i) cfg.map[i] = {static_cast<std::uint16_t>(100 + i), static_cast<std::uint16_t>(i + 1), 1, 0, 0};
  LinkModule module;

  // Keys come once the operation shows it is done with the module: a key
  // typed during a transfer is taken by the link's idle routine, and Esc
  // there aborts the transfer.
  const struct {
    const char* what;
    std::string shown;  // on the terminal while the requests go out
    std::function<void()> keys;
    std::function<void()> run;
  } cases[] = {
      {"send memory to master", "SEND OFFLINE TO VANT", [] {}, [&] { SendMemoryToMaster(CurrentLink(), cfg); }},
      {"fetch memory from master", "Reading...", [] {}, [&] { FetchMemoryFromMaster(CurrentLink(), cfg); }},
      {"online layout editor: its fetch, then its send at Esc", "EDIT LAYOUT ONLINE",
       [&] { console.Step(Shows(25, 5, "Type F2 to load actual system layout"), "\x1b"); },
       [&] { RunLayoutEditor(state, true, &module); }},
      {"print the actual layout: its read", "PRINT ACTUAL SYSTEM LAYOUT",
       [&] { console.Step(Shows(11, 22, "Output file:"), "\x1b"); },
       [&] { PrintActualLayoutScreen(&module); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    updates.clear();
    const size_t before = Requests().size();
    console.onFlush = [&] { updates.push_back({console.Snapshot(), Requests().size()}); };
    c.keys();
    c.run();
    console.onFlush = nullptr;
    const size_t after = Requests().size();
    ASSERT_GT(after, before + 3) << "long enough to be watched";
    int during = 0;
    for (const Update& u : updates)
      if (u.requests > before && u.requests < after && u.screen.find(c.shown) != std::string::npos) ++during;
    EXPECT_GT(during, 0) << "no update showed \"" << c.shown << "\" while the module answered";
  }
}

}  // namespace
}  // namespace vant_testing
