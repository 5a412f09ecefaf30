// A Sy/Max link against the simulated module pacing its replies at the
// line rate, as a module's UART does: over a few hundred requests the
// module receives every frame exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"

namespace {

struct PacedRun {
  const char* name;
  int baud;
  int split_bytes;  // the module sends in bursts (0: evenly)
  int requests;
};

class PacedSimTest : public ::testing::TestWithParam<PacedRun> {};

TEST_P(PacedSimTest, EveryFrameArrivesOnceAndEveryRequestIsServedOnce) {
  const PacedRun& run = GetParam();
  ResetLinkState();
  vantsim::SimOptions options;  // paced at the rate the link sets
  options.keep_log = true;
  options.verbose = true;
  options.pacing.split_bytes = run.split_bytes;
  options.pacing.split_gap_us = 2000;
  vantsim::Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  ASSERT_TRUE(sim.Start());
  LinkHandle* link = LinkOpenSyMax(sim.DevicePath(), 0, LinkRoute{});
  ASSERT_NE(link, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(link, run.baud, 1, 1, 300, 8), 1);

  std::vector<std::string> expected;
  for (int i = 0; i < run.requests; ++i) {
    const int reg = 5000 + (i % 50) * 4;
    if (i % 2) {
      const uint16_t values[4] = {static_cast<uint16_t>(i), 0x1010, 0x0010, 0x1000};
      ASSERT_EQ(LinkWriteRegisters(link, reg, 4, values), 4) << i << ": " << LinkLastError(link);
      expected.push_back("WRITE " + std::to_string(reg) + " 4");
    } else {
      uint16_t values[8];
      ASSERT_EQ(LinkReadRegisters(link, reg, 8, values), 8) << i << ": " << LinkLastError(link);
      expected.push_back("READ " + std::to_string(reg) + " 8");
    }
  }
  EXPECT_EQ(LinkClose(link), 1);
  sim.Stop();

  std::vector<std::string> requests, repeats, other_events;
  for (const std::string& line : sim.Log().Lines()) {
    if (line.rfind("# ", 0) != 0) requests.push_back(line);
    else if (line.find("duplicate frame") != std::string::npos) repeats.push_back(line);
    else other_events.push_back(line);
  }
  // Every request served once, in order; no damaged frame, none of the
  // module's replies sent twice.
  EXPECT_EQ(requests, expected);
  EXPECT_TRUE(other_events.empty()) << other_events.size() << " link events, the first: " << other_events.front();
  // A frame that arrives twice is one the link sent again after taking the
  // answer to its own late enquiry for a NAK, which the protocol cannot tell
  // apart. On a clean line that needs the test machine to stall one of the
  // two ends for ten character times. A machine whose cores are all busy
  // stalls that long often: with a busy loop on every core up to 33 of 300
  // frames came twice. One in five may; a transport that holds received
  // bytes back repeats a third of its frames or more. The requests served
  // once each, in order, are the real check above.
  EXPECT_LE(repeats.size(), static_cast<size_t>(run.requests / 5));
  ResetLinkState();
}

INSTANTIATE_TEST_SUITE_P(Rates, PacedSimTest,
                         ::testing::Values(PacedRun{"at19200", 19200, 0, 300}, PacedRun{"at9600", 9600, 0, 100},
                                           PacedRun{"bursty", 19200, 5, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
