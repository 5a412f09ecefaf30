// The simulated loader fed byte strings directly: the checks the
// download tests rely on (whole frames, rates, records) must themselves
// hold.
#include <gtest/gtest.h>

#include "vantsim/loader/loader_engine.h"
#include "vantsim/loader/loader_main.h"

using vantsim::LoaderConfig;
using vantsim::LoaderEngine;
using vantsim::RequestLog;

namespace {

// Test harness that owns both the request log and the engine; log is declared before engine so
// that it is constructed first, because members are initialized in declaration order and engine is
// given a reference to log.
struct Engine {
  explicit Engine(LoaderConfig config = {}) : engine(config, log) {}
  // Feeds text at time now_us and returns what the loader answers.
  std::string Say(const std::string& text, int64_t now_us = 0) {
    // Each character goes in at the same now_us, then OnTimer runs even when text is empty, so
    // Say("", t) only advances time; this is how the stalled-instruction case at 400000 µs gets
    // its reply.
    for (char c : text) engine.Receive(static_cast<uint8_t>(c), now_us);
    engine.OnTimer(now_us);
    std::string out;
    int b;
    while ((b = engine.NextByte(now_us)) >= 0) out.push_back(static_cast<char>(b));
    return out;
  }
  RequestLog log{nullptr, false, true};
  LoaderEngine engine;
};

}  // namespace

// Address 001000 with data AABB lands as 0x1000=AA and 0x1001=BB; the final W adds 0x1002=CC,
// giving the three-entry map checked below.
TEST(LoaderEngine, RecordsNeedAnEraseAndTheRightSize) {
  Engine e;
  EXPECT_EQ(e.Say(":Z42001000AABB\r"), "10\r\nOK\n");  // not erased yet
  EXPECT_EQ(e.Say(":E\r"), "00\r\nOK\n");
  EXPECT_EQ(e.Say(":Z42001000AABB\r"), "00\r\nOK\n");
  EXPECT_EQ(e.Say(":X001000AABB\r"), "10\r\nOK\n");        // X needs 9..128
  EXPECT_EQ(e.Say(":Z42001000aabb\r"), "10\r\nOK\n");      // lower case
  EXPECT_EQ(e.Say(":W001000AA\r"), "10\r\nOK\n");          // W needs the key
  EXPECT_EQ(e.Say(":K0\r"), "00\r\nOK\n");
  EXPECT_EQ(e.Say(":W001002CC\r"), "00\r\nOK\n");
  EXPECT_EQ(e.engine.Flash(),
            (std::map<uint32_t, uint8_t>{{0x1000, 0xAA}, {0x1001, 0xBB}, {0x1002, 0xCC}}));
}

// With the image {0x10:1, 0x11:2}: only 0x10 written gives a nonzero reply, both written gives
// zero, and a third byte at 0x12 makes the reply nonzero again.
TEST(LoaderEngine, ChecksumComparesWithTheExpectedImage) {
  LoaderConfig c;
  c.expected = {{0x10, 1}, {0x11, 2}};
  Engine e(c);
  e.Say(":E\r");
  e.Say(":Z4200001001\r");
  EXPECT_EQ(e.Say(":C\r"), "00000001\r");
  e.Say(":Z4200001102\r");
  EXPECT_EQ(e.Say(":C\r"), "00000000\r");
  e.Say(":Z4200001203\r");  // more than expected is wrong too
  EXPECT_EQ(e.Say(":C\r"), "00000001\r");
}

// A refused rate is echoed with a leading '*' and the port stays at 19200; an accepted one is
// echoed plainly and Baud() follows it.
TEST(LoaderEngine, RateChangesAfterTheReply) {
  LoaderConfig c;
  c.refuse_57600 = true;
  Engine e(c);
  EXPECT_EQ(e.Say(":B57600\r"), "*57600\r");
  EXPECT_EQ(e.engine.Baud(), 19200);
  EXPECT_EQ(e.Say(":B38400\r"), "38400\r");
  EXPECT_EQ(e.engine.Baud(), 38400);
}

// The engine answers only once a frame holds a whole instruction. XSDRSIZE 0x11 is 17 bits, which
// rounds up to 3 bytes, so XSDRTDO then needs 6. The extra "02" is logged as stray bytes 0x30 and
// 0x32. A ':' arriving inside XSDR cuts it short.
TEST(LoaderEngine, FramesMustBeWholeInstructions) {
  Engine e;
  EXPECT_EQ(e.Say(":Y0701"), "00\r\nOK\n");
  EXPECT_EQ(e.Say(":Y08000000"), "");           // XSDRSIZE not whole yet
  EXPECT_EQ(e.Say("11"), "00\r\nOK\n");          // 17 bits: 3 bytes
  EXPECT_EQ(e.Say(":Y09112233445566"), "00\r\nOK\n");
  EXPECT_EQ(e.Say(":Y0209AABB"), "00\r\nOK\n");  // XSIR of 9 bits
  EXPECT_EQ(e.Say(":Y070102"), "00\r\nOK\n");    // one byte too many...
  EXPECT_EQ(e.Say(":Y03AA:N\r"), "01\r\nOK\nVNT IBS MASTER\r");  // cut short
  EXPECT_EQ(e.Say(":Y0A"), "01\r\nOK\n");        // unsupported opcode
  EXPECT_EQ(e.Say(":Y07", 0), "");
  EXPECT_EQ(e.Say("", 400000), "01\r\nOK\n");    // stalled mid-instruction
  EXPECT_EQ(e.log.Lines(),
            (std::vector<std::string>{"Y 0701", "Y 0800000011", "Y 09112233445566",
                                      "Y 0209AABB", "Y 0701", "STRAY 30", "STRAY 32",
                                      "Y CUT 03AA", "N", "Y OPCODE 0A 0A",
                                      "Y INCOMPLETE 07"}));
}

// Each rule that is refused must also fill in error; the cases cover a missing kind, a missing or
// malformed status value, an unknown command, a count of 0 and an unknown kind.
TEST(LoaderEngine, FaultRules) {
  struct Case {
    const char* rule;
    bool ok;
  } cases[] = {{"E=status:08", true}, {"X@2=status:10", true}, {"N@2+=none", true},
               {"C=text:0000BEEF", true}, {"Y=hangup", true}, {"E=status", false},
               {"E", false}, {"P=none", false}, {"N@0=none", false}, {"N=explode", false},
               {"E=status:zz", false}, {"E=status:100", false}};
  for (const Case& c : cases) {
    vantsim::LoaderFault f;
    std::string error;
    EXPECT_EQ(vantsim::ParseLoaderFault(c.rule, &f, &error), c.ok) << c.rule;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(LoaderEngine, CommandLineRefusesBadOptions) {
  // The args vector lives for the whole call, so the char pointers into its strings stay valid
  // while LoaderMain runs. Each bad option must end with exit code 2.
  auto run = [](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return vantsim::LoaderMain(static_cast<int>(argv.size()), argv.data());
  };
  EXPECT_EQ(run({"vantsim", "--loader", "--fault", "E=explode"}), 2);
  EXPECT_EQ(run({"vantsim", "--loader", "--baud", "9600"}), 2);
  EXPECT_EQ(run({"vantsim", "--loader", "--refuse", "19200"}), 2);
  EXPECT_EQ(run({"vantsim", "--loader", "--expect", "/nonexistent.vld"}), 2);
  EXPECT_EQ(run({"vantsim", "--loader", "--bogus"}), 2);
}
