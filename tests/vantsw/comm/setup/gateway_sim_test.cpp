// A gateway link opened from the setup, over a pseudo-terminal, against the
// simulated gateway: register reads and writes, a configuration sent and
// fetched back, and each kind of bad answer ending with its text while the
// next request works. Run both against an instant peer and one that spends
// the line time of what it sends.
#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/setup_state.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

class GatewaySimTest : public SetupTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ::Setup().link = RealLinkApi();
    SetupRecord& r = ::Setup().record;
    r.connection_type = kConnGateway;
    r.link_port = 0;
    r.route[0] = 2;
    r.route[1] = 3;
    r.route[2] = 10;
    r.timeout = 100;  // 1 s: the silent cases wait it out
  }
  void TearDown() override {
    CloseCurrentLink();
    if (sim_) sim_->Stop();
    SetupTest::TearDown();
  }
  // A simulated gateway with the faults given, and the link to it.
  LinkHandle* Start(vantsim::gateway::Faults faults = {}, int silent = 0) {
    CloseCurrentLink();
    if (sim_) sim_->Stop();
    vantsim::SimOptions o;
    o.protocol = "gateway";
    o.keep_log = true;
    o.pacing.fast = !GetParam();
    o.gateway_faults = faults;
    o.faults.ignore = silent;
    sim_ = std::make_unique<vantsim::Simulator>(o);
    std::string error;
    if (!sim_->Open(&error) || !sim_->Start()) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    ::Setup().ports = {sim_->DevicePath()};
    return ConnectLink();
  }
  // The link still works after whatever came before.
  void ExpectUsable(LinkHandle* link) {
    sim_->Image().Set(600, 4242);
    uint16_t v[2] = {};
    EXPECT_EQ(LinkReadRegisters(link, 599, 2, v), 2) << LinkLastError(link);
    EXPECT_EQ(v[1], 4242);
  }
  std::unique_ptr<vantsim::Simulator> sim_;
};

TEST_P(GatewaySimTest, ReadsAndWritesThroughTheRoute) {
  LinkHandle* link = Start();
  ASSERT_NE(link, nullptr);
  const uint16_t w[3] = {1, 0x8000, 0xFFFF};
  EXPECT_EQ(LinkWriteRegisters(link, 1795, 3, w), 3) << LinkLastError(link);
  uint16_t v[3] = {};
  EXPECT_EQ(LinkReadRegisters(link, 1795, 3, v), 3) << LinkLastError(link);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 3), std::vector<uint16_t>(w, w + 3));
  EXPECT_EQ(sim_->Image().Get(1797), 0xFFFF);
  EXPECT_EQ(sim_->Log().Lines(), (std::vector<std::string>{"WRITE 1795 3 via 3,10", "READ 1795 3 via 3,10"}));
  // Identification is within reach, the status portion above 8192 is not.
  uint16_t id[13] = {};
  EXPECT_EQ(LinkReadRegisters(link, 8176, 13, id), 13) << LinkLastError(link);
  EXPECT_EQ(id[12], 0x9990);
  EXPECT_EQ(LinkReadRegisters(link, 8190, 4, id), 0);
  EXPECT_STREQ(LinkLastError(link), "Gateway can't read status portion");
}

TEST_P(GatewaySimTest, SendsAndFetchesAConfiguration) {
  LinkHandle* link = Start();
  ASSERT_NE(link, nullptr);
  using namespace vantsw::config;
  ModuleConfig cfg = DefaultConfig();
  cfg.option1 = 0x41;
  cfg.layoutCount = 20;
  for (int i = 0; i < 20; ++i) cfg.layout[i] = static_cast<uint16_t>(0x0300 + i);
  for (int i = 0; i < 4; ++i) cfg.map[i] = {static_cast<uint16_t>(1 + i), static_cast<uint16_t>(769 + i), 1, 0, 0};
  ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
  ModuleConfig back = DefaultConfig();
  ASSERT_TRUE(FetchConfig(link, back)) << LinkLastError(link);
  EXPECT_EQ(back, cfg);
}

TEST_P(GatewaySimTest, BadAnswersEndWithTheirTextAndTheNextRequestWorks) {
  struct Case {
    const char* name;
    vantsim::gateway::Faults faults;
    int silent;
    bool write;
    const char* text;
  } cases[] = {
      {"junk line", {1, 0, 0, 0}, 0, false, "Read reply too short"},
      {"error", {0, 0, 1, 0}, 0, false, "Read reply too short"},
      {"half a line", {0, 0, 0, 1}, 0, false, "No reply to R command"},
      {"silence", {}, 1, false, "No reply to R command"},
      {"error to a write", {0, 0, 1, 0}, 0, true, "No valid reply to W command"},
      {"junk to a write", {1, 0, 0, 0}, 0, true, "No valid reply to W command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkHandle* link = Start(c.faults, c.silent);
    ASSERT_NE(link, nullptr);
    uint16_t v[4] = {1, 2, 3, 4};
    EXPECT_EQ(c.write ? LinkWriteRegisters(link, 100, 4, v) : LinkReadRegisters(link, 100, 4, v), 0);
    EXPECT_STREQ(LinkLastError(link), c.text);
    ExpectUsable(link);
  }
}

INSTANTIATE_TEST_SUITE_P(Peer, GatewaySimTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Paced" : "Instant"; });

}  // namespace
