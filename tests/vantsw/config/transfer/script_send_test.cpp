// The script command's send against a simulated module that refuses one
// write halfway: standard error must say that the module now holds part of
// the new configuration, and which part.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/serial/serial_port.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_state.h"
#include "vantsw/config/config_file.h"
#include "vantsw/config/transfer/transfer.h"
#include "vantsw/shell/script_transfer.h"

namespace vantsw::config {
namespace {

namespace fs = std::filesystem;

// Runs the whole script send against the simulator over a pseudo-terminal, with writes to
// kRegLayout + 64 refused.
TEST(ScriptSend, AStopPartWayNamesWhatTheModuleHolds) {
  char pattern[] = "/tmp/vant-send-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string tty = (dir / "vant.tty").string();

  vantsim::SimOptions options;
  options.link = tty;
  options.pacing.fast = true;
  options.keep_log = true;
  vantsim::Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  ASSERT_TRUE(sim.Start());
  // The refused register is layout entry 65. The expected message shows that options, layout count
  // and layout 1-64 go through before it.
  sim.Image().RefuseWrites(kRegLayout + 64, kRegLayout + 64);  // the second layout block

  // The port list comes from VANT_SERIAL_PORTS, so the setup record can name the simulator's
  // terminal by its index in that list.
  setenv("VANT_SERIAL_PORTS", tty.c_str(), 1);
  const std::vector<std::string> ports = serial::EnumerateSerialPorts();
  std::size_t index = 0;
  while (index < ports.size() && ports[index] != tty) ++index;
  ASSERT_LT(index, ports.size());
  SetupRecord record = DefaultSetupRecord();
  record.connection_type = kConnSyMax;
  record.link_port = static_cast<uint16_t>(index);
  const std::string setup = (dir / "LINK.STP").string(), file = (dir / "NEW.VTM").string();
  ASSERT_EQ(StoreSetupRecord(setup, record), SetupStore::kOk);
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = 70;
  // Seventy layout entries go past the first 64, so the send reaches the refused register.
  for (int i = 0; i < 70; ++i) cfg.layout[i] = 0x0102;
  ASSERT_EQ(WriteConfigFile(file, cfg).status, FileStatus::kOk);

  ::testing::internal::CaptureStderr();
  // Standard error is captured around the send so its partial-write report can be checked.
  const int status = ScriptSend(setup, file);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The environment variable, simulator, setup state and folder are all cleaned up before the
  // checks run.
  unsetenv("VANT_SERIAL_PORTS");
  sim.Stop();
  SetupReset();
  fs::remove_all(dir);

  EXPECT_EQ(status, kExitFailed);
  EXPECT_NE(err.find("the module now holds part of the new configuration: options, layout count, layout 1-64 "
                     "written, the rest not"),
            std::string::npos)
      << err;
  // No success line ending in "sent" may appear after a stop part-way.
  EXPECT_EQ(err.find("sent\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace vantsw::config
