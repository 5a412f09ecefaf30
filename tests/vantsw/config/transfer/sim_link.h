#pragma once
// A simulated module on a pseudo-terminal and a real Sy/Max link to it: the
// transfers run exactly as against a module, and the simulator's request
// log says what went over the line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"

namespace vantsw::config::testing {

class SimLinkTest : public ::testing::Test {
 protected:
  // faults: misbehaviour of the simulated module; reply_timeout in 10 ms steps.
  void Connect(vantsim::symax::Faults faults = {}, int reply_timeout = 300) {
    vantsim::SimOptions options;
    options.pacing.fast = true;
    options.keep_log = true;
    options.faults = faults;
    sim = std::make_unique<vantsim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->Open(&error)) << error;
    ASSERT_TRUE(sim->Start());
    link = LinkOpenSyMax(sim->DevicePath(), 0, LinkRoute{});
    ASSERT_NE(link, nullptr) << LinkOpenLastError();
    // A fast line keeps the hundreds of requests of a full map quick.
    ASSERT_EQ(LinkSetParameters(link, 115200, 1, 1, static_cast<uint16_t>(reply_timeout), 8), 1)
        << LinkLastError(link);
  }
  void TearDown() override {
    if (link) LinkClose(link);
    link = nullptr;
    if (sim) sim->Stop();
  }
  vantsim::RegisterImage& Module() { return sim->Image(); }
  std::vector<std::string> Requests() { return sim->Log().Lines(); }
  void ForgetRequests() { sim->Log().Clear(); }

  std::unique_ptr<vantsim::Simulator> sim;
  LinkHandle* link = nullptr;
};

}  // namespace vantsw::config::testing
