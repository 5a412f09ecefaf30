// Our Modbus links through the real transports against the simulator, at
// the paced line rate and instantly, with the simulator misbehaving on
// purpose: every request ends with its text, and the next one works.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vantsim/sim_options.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"

namespace {

struct SimCase {
  const char* name;
  const char* protocol;
  void (*fault)(vantsim::modbus::Options& o);
  const char* text;  // of the first read; "" when it succeeds
};

LinkHandle* OpenOurs(const std::string& protocol, vantsim::Simulator& sim) {
  const std::string path = sim.DevicePath();
  LinkHandle* h = nullptr;
  if (protocol == "tcp") {
    const size_t colon = path.rfind(':');
    h = LinkOpenModbusTcp(path.substr(0, colon), std::stoi(path.substr(colon + 1)), 1);
  } else {
    h = protocol == "rtu" ? LinkOpenModbusRtu(path, 1) : LinkOpenModbusAscii(path, 1);
  }
  // 2 s: generous on a loaded machine, short enough for the cases without
  // a reply.
  if (h) LinkSetParameters(h, 19200, 1, 1, 200, 8);
  // For tcp, DevicePath is host:port, split at the last colon; every protocol opens unit 1.
  return h;
}

TEST(ModbusAgainstSimTest, FaultsEndEachRequestWithItsTextAndTheNextWorks) {
  const SimCase cases[] = {
      {"good", "rtu", [](auto&) {}, ""},
      {"good", "ascii", [](auto&) {}, ""},
      {"good", "tcp", [](auto&) {}, ""},
      {"other address", "rtu", [](auto& o) { o.other_address = 1; }, "Read reply had wrong drop"},
      {"other address", "ascii", [](auto& o) { o.other_address = 1; }, "Read reply had wrong drop"},
      {"other unit", "tcp", [](auto& o) { o.other_address = 1; }, "Reply drop doesn't match query"},
      {"bad CRC", "rtu", [](auto& o) { o.bad_check = 1; }, "No reply to read command"},
      {"bad LRC", "ascii", [](auto& o) { o.bad_check = 1; }, "No reply to read command"},
      {"silence", "rtu", [](auto& o) { o.ignore = 1; }, "No reply to read command"},
      {"silence", "tcp", [](auto& o) { o.ignore = 1; }, "Reply timeout"},
      {"older transaction first", "tcp", [](auto& o) { o.stale = 1; }, ""},
      {"close halfway", "tcp", [](auto& o) { o.close = 1; }, "Reply timeout"},
      {"reset halfway", "tcp", [](auto& o) { o.reset = 1; }, "Recv Circuit reset by peer"},
  };
  // Serial links run paced at the simulated line rate and instantly; tcp cases run only instantly.
  for (bool paced : {true, false}) {
    for (const SimCase& c : cases) {
      if (paced && std::string(c.protocol) == "tcp") continue;
      SCOPED_TRACE(std::string(c.protocol) + " " + c.name + (paced ? " paced" : " instant"));
      // Each case starts from fresh link state, so pool buffers and last errors from the previous
      // case cannot carry over.
      ResetLinkState();
      vantsim::SimOptions o;
      o.protocol = c.protocol;
      o.pacing.baud = 19200;
      o.pacing.fast = !paced;
      // Holding registers 1025 to 1034 start at 1 to 10, so the read of ten at 1025 ends with v[9]
      // == 10.
      o.holding_presets.push_back({1025, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
      c.fault(o.modbus);
      vantsim::Simulator sim(o);
      std::string error;
      ASSERT_TRUE(sim.Open(&error)) << error;
      ASSERT_TRUE(sim.Start());
      LinkHandle* h = OpenOurs(c.protocol, sim);
      ASSERT_NE(h, nullptr) << LinkOpenLastError();
      uint16_t v[10] = {};
      // An empty text means the first read must succeed; any other text is the exact error
      // expected.
      const bool ok = *c.text == 0;
      EXPECT_EQ(LinkReadRegisters(h, 1025, 10, v) != 0, ok) << LinkLastError(h);
      if (!ok) {
        EXPECT_STREQ(LinkLastError(h), c.text);
      }
      // Cleared so that the check below proves this second read filled v[9].
      v[9] = 0;
      EXPECT_NE(LinkReadRegisters(h, 1025, 10, v), 0) << LinkLastError(h);
      EXPECT_EQ(v[9], 10);
      const uint16_t w[2] = {0xAAAA, 0x5555};
      // Writes two values at 2049, so register 2050 must hold the second one, 0x5555.
      EXPECT_NE(LinkWriteRegisters(h, 2049, 2, w), 0) << LinkLastError(h);
      EXPECT_EQ(sim.Image().Get(2050), 0x5555);
      EXPECT_NE(LinkWriteInputRegisters(h, 7, 2, w), 0) << LinkLastError(h);
      EXPECT_EQ(sim.Image().GetInput(8), 0x5555);
      // Reads input register 7 back, where the write above put 0xAAAA.
      EXPECT_NE(LinkReadInputRegisters(h, 0, 7, 2, v), 0) << LinkLastError(h);
      EXPECT_EQ(v[0], 0xAAAA);
      LinkClose(h);
      sim.Stop();
    }
  }
  // Leaves no link state behind for tests that run later.
  ResetLinkState();
}

// The master keeps the RTU inter-frame silence before each request: 3.5
// characters after the last byte on the line, 1.75 ms above 19200 baud.
// Checked on the simulator's own line clock, where the bytes were.
TEST(ModbusAgainstSimTest, RtuRequestsWaitForTheInterFrameSilence) {
  for (int baud : {19200, 38400}) {
    SCOPED_TRACE(baud);
    ResetLinkState();
    vantsim::SimOptions o;
    o.protocol = "rtu";
    o.pacing.baud = baud;
    vantsim::Simulator sim(o);
    std::string error;
    ASSERT_TRUE(sim.Open(&error)) << error;
    ASSERT_TRUE(sim.Start());
    LinkHandle* h = LinkOpenModbusRtu(sim.DevicePath(), 1);
    ASSERT_NE(h, nullptr) << LinkOpenLastError();
    ASSERT_EQ(LinkSetParameters(h, baud, 1, 1, 300, 8), 1);
    uint16_t v[4] = {};
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(LinkReadRegisters(h, 1, 4, v), 4) << LinkLastError(h);
      ASSERT_EQ(LinkWriteRegisters(h, 1, 2, v), 2) << LinkLastError(h);
    }
    LinkClose(h);
    sim.Stop();
    const auto timings = sim.ModbusRequestTimings();
    // Eight reads and eight writes give 16 request timings.
    ASSERT_EQ(timings.size(), 16u);
    const std::int64_t byte_us = sim.ModbusByteUs();
    // Above 19200 baud the silence is a fixed 1750 us; otherwise it is 3.5 byte times in integer
    // math, so a 500 us byte gives 500 * 35 / 10 = 1750.
    const std::int64_t silence_us = baud > 19200 ? 1750 : byte_us * 35 / 10;
    // Starts at the second request, which is measured against the line traffic of the one before
    // it.
    for (size_t i = 1; i < timings.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_GE(timings[i].quiet_since_us, 0);
      // Takes one byte time off the first byte's timestamp before measuring the quiet gap against
      // the required silence.
      EXPECT_GE(timings[i].first_byte_in_us - byte_us - timings[i].quiet_since_us, silence_us);
    }
  }
  ResetLinkState();
}

TEST(ModbusAgainstSimTest, ExceptionsAndLowerCaseAscii) {
  struct Case {
    const char* protocol;
    int exception;
    bool lower;
    const char* text;
  } cases[] = {
      {"rtu", 2, false, "Modbus error reply 2 ILLEGAL DATA ADDRESS"},
      {"ascii", 20, false, "Modbus error reply 20 "},
      {"tcp", 11, false, "DOWNSTREAM DEVICE DIDN'T RESPOND"},
      {"tcp", 20, false, "Modbus error reply 20"},
      {"ascii", 0, true, "No reply to read command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.text);
    ResetLinkState();
    vantsim::SimOptions o;
    o.protocol = c.protocol;
    o.pacing.fast = true;
    o.modbus.exception = c.exception;
    o.modbus.lower_case = c.lower;
    vantsim::Simulator sim(o);
    std::string error;
    ASSERT_TRUE(sim.Open(&error)) << error;
    ASSERT_TRUE(sim.Start());
    LinkHandle* h = OpenOurs(c.protocol, sim);
    ASSERT_NE(h, nullptr) << LinkOpenLastError();
    // A short 50 reply timeout keeps the lower-case ASCII case, which gets no usable reply, brief.
    LinkSetParameters(h, 19200, 1, 1, 50, 8);
    uint16_t v[2];
    EXPECT_EQ(LinkReadRegisters(h, 1, 2, v), 0);
    // The serial texts keep a trailing space after an unnamed exception code, but tcp does not.
    EXPECT_STREQ(LinkLastError(h), c.text);
    LinkClose(h);
    sim.Stop();
  }
  ResetLinkState();
}

// Write replies that prove another write (as a late reply to an earlier
// one would) fail the write on every link; an exception cut before its code
// fails it too, and that write was not done.
TEST(ModbusAgainstSimTest, WriteRepliesForAnotherWriteFail) {
  // Protocol is left empty here because the outer loop supplies it.
  const SimCase kFaults[] = {
      {"echo of the next register", "", [](auto& o) { o.echo_register = 1; },
       "Write reply register 2050 doesn't match query 2049"},
      {"echo of one register more", "", [](auto& o) { o.echo_count = 1; }, "Write reply count 3 doesn't match query 2"},
      {"read reply", "", [](auto& o) { o.echo_function = 1; }, nullptr},
      {"exception cut before its code", "", [](auto& o) { o.cut_exception = 1; },
       "Modbus error reply without its code"},
  };
  for (const char* protocol : {"rtu", "ascii", "tcp"}) {
    for (const SimCase& c : kFaults) {
      SCOPED_TRACE(std::string(protocol) + " " + c.name);
      ResetLinkState();
      vantsim::SimOptions o;
      o.protocol = protocol;
      o.pacing.fast = true;
      c.fault(o.modbus);
      vantsim::Simulator sim(o);
      std::string error;
      ASSERT_TRUE(sim.Open(&error)) << error;
      ASSERT_TRUE(sim.Start());
      LinkHandle* h = OpenOurs(protocol, sim);
      ASSERT_NE(h, nullptr) << LinkOpenLastError();
      const bool tcp = std::string(protocol) == "tcp";
      // A null text means the reply was for a read, and each transport words that opcode mismatch
      // its own way.
      const char* text = c.text ? c.text : tcp ? "Reply opcode doesn't match query" : "Write reply had wrong opcode";
      // Only the cut exception leaves register 2050 untouched; in the other faults the simulator
      // did the write and only its reply is wrong.
      const bool refused = &c == &kFaults[3];
      const uint16_t before = sim.Image().Get(2050);
      const uint16_t w[2] = {0xAAAA, 0x5555};
      EXPECT_EQ(LinkWriteRegisters(h, 2049, 2, w), 0);
      EXPECT_STREQ(LinkLastError(h), text);
      EXPECT_EQ(sim.Image().Get(2050), refused ? before : 0x5555);
      const uint16_t again[2] = {1, 2};
      // A second write must work at once and overwrite 2050 with 2, whatever the failed write left
      // there.
      EXPECT_NE(LinkWriteRegisters(h, 2049, 2, again), 0) << LinkLastError(h);
      EXPECT_EQ(sim.Image().Get(2050), 2);
      LinkClose(h);
      sim.Stop();
    }
  }
  ResetLinkState();
}

}  // namespace
