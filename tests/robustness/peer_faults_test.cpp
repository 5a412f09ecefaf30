// A far end that fails in each of the ways a line or a network can, across
// the link types, against the simulated module: each request ends with its
// text and the next request works. (Garbage, half frames and bad checks are
// tabled per link type in tests/vantsw/comm: link_over_pty_test,
// gateway_sim_test, modbus_serial_test, modbus_tcp_test.)
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <memory>
#include <string>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_failure.h"
#include "vantsw/comm/link/link_state.h"

namespace {

enum class Fault { kSilence, kVanish, kClose, kReset };

struct PeerCase {
  const char* name;
  const char* protocol;  // as vantsim names it
  Fault fault;
  // What the failed request says: a part of it, or of one of the texts
  // given apart by '|'.
  const char* text;
};
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

bool SaysOneOf(const std::string& said, const std::string& texts) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = texts.find('|', from);
    if (said.find(texts.substr(from, bar - from)) != std::string::npos) return true;
    if (bar == std::string::npos) return false;
    from = bar + 1;
  }
}

// A device pulled out while the request waits is named as failed; one the
// link already knew was gone, as missing when it tries to open it again.
constexpr const char* kGone = "unplugged|No such serial device";

class PeerFaultsTest : public ::testing::TestWithParam<PeerCase> {
 protected:
  void SetUp() override {
    ResetLinkState();
    symlink_ = "/tmp/vant-peer-" + std::to_string(::getpid()) + "-" + GetParam().name;
  }
  void TearDown() override {
    if (link_) LinkClose(link_);
    if (sim_) sim_->Stop();
    ResetLinkState();
  }

  // The module, with the fault armed for its first request.
  void StartModule(bool with_fault) {
    const PeerCase& c = GetParam();
    vantsim::SimOptions o;
    o.protocol = c.protocol;
    o.pacing.fast = true;
    o.link = symlink_;
    o.modbus.tcp_port = tcp_port_;
    o.holding_presets.push_back({600, {0x1234, 0x5678}});
    // These links do not resend: one request unanswered is a silent module.
    if (with_fault && c.fault == Fault::kSilence) o.faults.ignore = 1;
    if (with_fault && c.fault == Fault::kClose) o.modbus.close = 1;
    if (with_fault && c.fault == Fault::kReset) o.modbus.reset = 1;
    sim_ = std::make_unique<vantsim::Simulator>(o);
    std::string error;
    ASSERT_TRUE(sim_->Open(&error)) << error;
    ASSERT_TRUE(sim_->Start());
  }

  void OpenLink() {
    const std::string protocol = GetParam().protocol;
    if (protocol == "tcp") {
      const std::string endpoint = sim_->DevicePath();
      tcp_port_ = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
      link_ = LinkOpenModbusTcp("127.0.0.1", tcp_port_, 1);
    } else if (protocol == "symax") {
      link_ = LinkOpenSyMax(symlink_, 0, LinkRoute{});
    } else if (protocol == "gateway") {
      LinkRoute route;
      route.count = 1;
      route.drops[0] = 3;
      link_ = LinkOpenGateway(symlink_, route);
    } else {
      link_ = (protocol == "rtu" ? LinkOpenModbusRtu : LinkOpenModbusAscii)(symlink_, 1);
    }
    ASSERT_NE(link_, nullptr) << LinkOpenLastError();
    ASSERT_EQ(LinkSetParameters(link_, 19200, 1, 1, 100, 8), 1) << LinkLastError(link_);
  }

  // Nonzero on success (the count on Sy/Max links, 1 on the others).
  int Read(uint16_t* v) { return LinkReadRegisters(link_, 600, 2, v); }

  std::string symlink_;
  int tcp_port_ = 0;
  std::unique_ptr<vantsim::Simulator> sim_;
  LinkHandle* link_ = nullptr;
};

TEST_P(PeerFaultsTest, EndsWithItsTextAndTheNextRequestWorks) {
  const PeerCase& c = GetParam();
  StartModule(true);
  OpenLink();
  uint16_t v[2] = {};
  if (c.fault == Fault::kVanish) {
    ASSERT_NE(Read(v), 0) << LinkLastError(link_);
    sim_.reset();  // the adapter is pulled out, or the server goes away
  }
  EXPECT_EQ(Read(v), 0);
  EXPECT_TRUE(SaysOneOf(LinkLastError(link_), c.text)) << LinkLastError(link_);
  // Every link gives the kind beside the text: a silent peer is a timeout;
  // one that went away or cut its connection is a port gone.
  const bool gone = c.fault == Fault::kVanish || c.fault == Fault::kClose || c.fault == Fault::kReset;
  EXPECT_EQ(LinkLastFailure(link_), gone ? LinkFailure::kPortGone : LinkFailure::kTimeout);
  if (c.fault == Fault::kVanish) StartModule(false);  // plugged in again under the same name
  v[1] = 0;
  EXPECT_NE(Read(v), 0) << LinkLastError(link_);
  EXPECT_EQ(v[1], 0x5678);
}

INSTANTIATE_TEST_SUITE_P(
    Links, PeerFaultsTest,
    // Sy/Max silence is in link_over_pty_test: its link resends after each
    // enquiry, so how many frames a silent module swallows depends on timing.
    ::testing::Values(PeerCase{"symax_vanish", "symax", Fault::kVanish, kGone},
                      PeerCase{"gateway_silence", "gateway", Fault::kSilence, "No reply to R command"},
                      PeerCase{"gateway_vanish", "gateway", Fault::kVanish, kGone},
                      PeerCase{"rtu_silence", "rtu", Fault::kSilence, "No reply to read command"},
                      PeerCase{"rtu_vanish", "rtu", Fault::kVanish, kGone},
                      PeerCase{"ascii_silence", "ascii", Fault::kSilence, "No reply to read command"},
                      PeerCase{"ascii_vanish", "ascii", Fault::kVanish, kGone},
                      PeerCase{"tcp_silence", "tcp", Fault::kSilence, "Reply timeout"},
                      PeerCase{"tcp_close", "tcp", Fault::kClose, "Reply timeout"},
                      PeerCase{"tcp_reset", "tcp", Fault::kReset, "reset by peer"},
                      PeerCase{"tcp_server_gone", "tcp", Fault::kVanish, "not connected|refused|reset by peer"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
