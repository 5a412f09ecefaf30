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

// How the line to the simulated module is set up, built by chained calls:
// SimLine().Crc().Timeout(30).
struct SimLine {
  vantsim::symax::Faults faults;  // misbehaviour of the simulated module
  int reply_timeout = 300;        // in 10 ms steps
  // The line rate of both ends; 0 for a fast line (the master at 115200, the
  // simulator not pacing at all), which keeps the hundreds of requests of a
  // full map quick.
  int baud = 0;
  bool crc = false;
  bool extended = false;  // the master's extended opcodes
  LinkRoute route;
  bool net_to_net = false;
  bool gateway = false;  // a gateway in front of the module instead of Sy/Max

  SimLine& Gateway() { gateway = true; return *this; }
  SimLine& Silent() { faults.ignore = 1000000; return *this; }
  SimLine& Timeout(int steps) { reply_timeout = steps; return *this; }
  SimLine& Baud(int rate) { baud = rate; return *this; }
  SimLine& Crc() { crc = true; return *this; }
  SimLine& Extended() { extended = true; return *this; }
  SimLine& Route(LinkRoute r, bool n2n) { route = r; net_to_net = n2n; return *this; }
};

class SimLinkTest : public ::testing::Test {
 protected:
  void Connect(const SimLine& line = SimLine()) {
    vantsim::SimOptions options;
    options.pacing.fast = line.baud == 0;
    options.pacing.baud = line.baud ? line.baud : 9600;
    options.keep_log = true;
    options.verbose = true;  // link events too, kept apart by Requests()
    options.faults = line.faults;
    options.check = line.crc ? vantsim::symax::CheckMode::Crc : vantsim::symax::CheckMode::Bcc;
    if (line.gateway) options.protocol = "gateway";
    sim = std::make_unique<vantsim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->Open(&error)) << error;
    ASSERT_TRUE(sim->Start());
    link = line.gateway ? LinkOpenGateway(sim->DevicePath(), line.route)
                        : LinkOpenSyMax(sim->DevicePath(), line.net_to_net, line.route);
    ASSERT_NE(link, nullptr) << LinkOpenLastError();
    ASSERT_EQ(LinkSetParameters(link, line.baud ? line.baud : 115200, 1, 1,
                                static_cast<uint16_t>(line.reply_timeout), 8),
              1)
        << LinkLastError(link);
    ASSERT_EQ(LinkSetOptions(link, line.crc, line.extended), 1);
  }
  void TearDown() override {
    if (link) LinkClose(link);
    link = nullptr;
    if (sim) sim->Stop();
  }
  vantsim::RegisterImage& Module() { return sim->Image(); }
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (auto& line : sim->Log().Lines())
      if (line.rfind("# ", 0) != 0) out.push_back(line);
    return out;
  }
  // Link events: damaged frames, repeats, give-ups ("# ..." lines).
  std::vector<std::string> LinkEvents() {
    std::vector<std::string> out;
    for (auto& line : sim->Log().Lines())
      if (line.rfind("# ", 0) == 0) out.push_back(line);
    return out;
  }
  void ForgetRequests() { sim->Log().Clear(); }

  std::unique_ptr<vantsim::Simulator> sim;
  LinkHandle* link = nullptr;
};

}  // namespace vantsw::config::testing
