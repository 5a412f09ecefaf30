// Connecting and identifying over a real serial link against the simulated
// module on a pseudo-terminal.
#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "vantsim/simulator.h"

namespace {

class SimulatedModuleTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ::Setup().link = RealLinkApi();
  }
  bool StartSim(vantsim::SimOptions options) {
    options.keep_log = true;
    sim_ = std::make_unique<vantsim::Simulator>(options);
    std::string error;
    if (!sim_->Open(&error) || !sim_->Start()) {
      ADD_FAILURE() << error;
      return false;
    }
    ::Setup().ports = {sim_->DevicePath()};
    return true;
  }
  void TearDown() override {
    CloseCurrentLink();
    if (sim_) sim_->Stop();
    SetupTest::TearDown();
  }
  std::unique_ptr<vantsim::Simulator> sim_;
};

TEST_F(SimulatedModuleTest, ConnectsAndShowsTheModuleAndItsPort) {
  vantsim::SimOptions options;
  options.description = "VANT";
  options.port_number = 1;
  ASSERT_TRUE(StartSim(options));
  ASSERT_NE(ConnectLink(), nullptr);
  EXPECT_EQ(IdentifyModule("VANT"), 1) << LinkLastError(CurrentLink());
  EXPECT_EQ(::Setup().description, "VANT Port 1");
}

TEST_F(SimulatedModuleTest, AnotherModelIsRefused) {
  vantsim::SimOptions options;
  options.description = "ACME 8000";
  ASSERT_TRUE(StartSim(options));
  ASSERT_NE(ConnectLink(), nullptr);
  console.Type("\x1b");
  EXPECT_EQ(IdentifyModule("VANT"), 0);
  EXPECT_EQ(IdentifyModule(""), 1);
  EXPECT_EQ(::Setup().description, "ACME 8000");
}

// A module whose port checks frames with the CRC answers a link opened from
// a setup that says CRC, with no register viewer run first; the same setup
// saying BCC gets no answer, so the mode really reaches the line.
TEST_F(SimulatedModuleTest, ErrorCheckOfTheSetupReachesTheLine) {
  vantsim::SimOptions options;
  options.description = "VANT";
  options.check = vantsim::symax::CheckMode::Crc;
  ASSERT_TRUE(StartSim(options));
  ::Setup().record.timeout = 100;
  ::Setup().record.error_check = 1;
  ASSERT_NE(ConnectLink(), nullptr);
  EXPECT_EQ(IdentifyModule("VANT"), 1) << LinkLastError(CurrentLink());
  EXPECT_EQ(::Setup().description, "VANT");

  SetupRecord before = ::Setup().record;
  ::Setup().record.error_check = 0;
  EXPECT_NE(ApplyLinkEdit(before), nullptr);
  uint16_t regs[13];
  EXPECT_EQ(LinkReadRegisters(CurrentLink(), 8176, 13, regs), 0);
}

}  // namespace
