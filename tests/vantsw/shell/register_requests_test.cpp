/*
 * Tests how register commands are cut into requests. PlanReads and PlanWrites turn a span of
 * registers into RegisterRun pieces, each with a first register, a count and an offset into the
 * values, and every link type and register set has its own limit. Counts and ExpectContiguous
 * check the pieces' sizes and that they tile the span in order. Gateway writes are also checked
 * against the length of the WriteCommand text, and LinkCanRead/LinkCanWrite against the sets each
 * link supports.
 */
#include "vantsw/shell/register_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/comm/gateway/gateway_commands.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_handle.h"

namespace {

// Keeps only each run's count, so a plan can be compared with a list such as {128, 128, 44}.
std::vector<int> Counts(const std::vector<RegisterRun>& runs) {
  std::vector<int> counts;
  for (const RegisterRun& r : runs) counts.push_back(r.count);
  return counts;
}

// The runs must cover first..first+count-1 in order, without gaps.
void ExpectContiguous(const std::vector<RegisterRun>& runs, int first, int count) {
  // next is the register the following run must start at, and offset is its index into the values.
  // The two advance together, so each run's offset equals the number of registers planned before
  // it.
  int next = first;
  std::size_t offset = 0;
  for (const RegisterRun& r : runs) {
    EXPECT_EQ(r.first, next);
    EXPECT_EQ(r.offset, offset);
    next += r.count;
    offset += static_cast<std::size_t>(r.count);
  }
  EXPECT_EQ(next, first + count);
}

}  // namespace

// With start register 10: Sy/Max holding reads split at 128 (300 gives 128 + 128 + 44), gateway
// reads at 43, Modbus reads at 125 and Modbus holding writes at 123. An RTU input write splits at
// 119.
TEST(RegisterRequestsTest, EachLinkTypeSplitsAtItsOwnLimit) {
  const struct {
    int link_type;
    RegisterSet set;
    bool write;
    int count;
    std::vector<int> counts;
  } cases[] = {
      {kLinkSyMax, RegisterSet::kHolding, false, 300, {128, 128, 44}},
      {kLinkSyMax, RegisterSet::kHolding, true, 128, {128}},
      {kLinkSyMax, RegisterSet::kInput, false, 126, {125, 1}},  // the tunnelled Modbus read
      {kLinkGateway, RegisterSet::kHolding, false, 100, {43, 43, 14}},
      {kLinkModbusRtu, RegisterSet::kHolding, false, 250, {125, 125}},
      {kLinkModbusAscii, RegisterSet::kInput, false, 126, {125, 1}},
      {kLinkModbusTcp, RegisterSet::kHolding, true, 124, {123, 1}},
      {kLinkModbusRtu, RegisterSet::kInput, true, 120, {119, 1}},
      {kLinkModbusTcp, RegisterSet::kHolding, true, 1, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.link_type) + (c.write ? " write " : " read ") + std::to_string(c.count));
    // Write values are all 7; for the gateway, values would change the split.
    const auto runs = c.write ? PlanWrites(c.link_type, c.set, 10, std::vector<uint16_t>(c.count, 7))
                              : PlanReads(c.link_type, c.set, 10, c.count);
    EXPECT_EQ(Counts(runs), c.counts);
    ExpectContiguous(runs, 10, c.count);
  }
}

TEST(RegisterRequestsTest, GatewayWritesFillTheCommandLineWhateverTheValues) {
  // Small values fit many to a line; 0xFFFF goes out as 4294967295.
  for (uint16_t v : {uint16_t{0}, uint16_t{65535}, uint16_t{12345}}) {
    SCOPED_TRACE(v);
    const std::vector<uint16_t> values(300, v);
    const auto runs = PlanWrites(kLinkGateway, RegisterSet::kHolding, 1000, values);
    ExpectContiguous(runs, 1000, 300);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const RegisterRun& r = runs[i];
      // No run exceeds 128 registers, whatever the text length.
      EXPECT_LE(r.count, 128);
      EXPECT_LE(WriteCommand(r.first, r.count, values.data() + r.offset).size(), kDataAreaSize);
      // As few requests as possible: one more value would not have fitted.
      if (i + 1 < runs.size() && r.count < 128) {
        EXPECT_GT(WriteCommand(r.first, r.count + 1, values.data() + r.offset).size(), kDataAreaSize);
      }
    }
  }
}

TEST(RegisterRequestsTest, InputRegistersOnlyWhereTheLinkHasThem) {
  // Sy/Max can read 3x registers but not write them, the gateway can do neither, and each Modbus
  // link can do both. The gateway still writes holding registers.
  EXPECT_TRUE(LinkCanRead(kLinkSyMax, RegisterSet::kInput));
  EXPECT_FALSE(LinkCanWrite(kLinkSyMax, RegisterSet::kInput));
  EXPECT_FALSE(LinkCanRead(kLinkGateway, RegisterSet::kInput));
  EXPECT_FALSE(LinkCanWrite(kLinkGateway, RegisterSet::kInput));
  for (int t : {kLinkModbusRtu, kLinkModbusAscii, kLinkModbusTcp}) {
    EXPECT_TRUE(LinkCanRead(t, RegisterSet::kInput));
    EXPECT_TRUE(LinkCanWrite(t, RegisterSet::kInput));
  }
  EXPECT_TRUE(LinkCanWrite(kLinkGateway, RegisterSet::kHolding));
}
