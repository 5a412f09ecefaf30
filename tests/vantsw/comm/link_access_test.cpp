// Validation and dispatch of the register-access entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine_link.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_drivers.h"
#include "vantsw/comm/link/link_queue.h"

namespace {

// Each test gets a fresh handle with no port. values has room for 130 entries, so a count of 129
// passed to a read still fits the array.
class LinkAccessTest : public ::testing::Test {
 protected:
  std::string Error() { return LinkLastError(link.h); }
  // Writes a sentinel into last_error so that a test can tell whether an entry point wrote any
  // error text at all.
  void Preset() { std::strcpy(link.h->last_error, "untouched"); }
  MachineLink link;
  uint16_t values[130] = {};
};

TEST_F(LinkAccessTest, WrongMagicMakesEveryEntryPointFailWithoutTouchingTheHandle) {
  Preset();
  // Any value other than kLinkMagic makes the handle invalid. Every entry point then returns 0 and
  // leaves last_error, tx_flags and reply_timeout as they were; the error is reported only through
  // LinkLastError.
  link.h->magic = 0x10BABEEF;
  uint16_t timeout = link.h->reply_timeout;
  EXPECT_EQ(LinkReadRegisters(link.h, 1, 1, values), 0);
  EXPECT_EQ(LinkWriteRegisters(link.h, 0, 0, values), 0);
  EXPECT_EQ(LinkReadInputRegisters(link.h, 0, 1, 1, values), 0);
  EXPECT_EQ(LinkWriteInputRegisters(link.h, 1, 1, values), 0);
  EXPECT_EQ(LinkSetIdleCallback(link.h, nullptr, 0), 0);
  EXPECT_EQ(LinkSetOptions(link.h, 1, 1), 0);
  EXPECT_EQ(LinkSetParameters(link.h, 9600, 1, 1, 7, 8), 0);
  EXPECT_EQ(LinkClose(link.h), 0);
  EXPECT_STREQ(LinkLastError(link.h), "Handle not valid");
  EXPECT_STREQ(link.h->last_error, "untouched");
  EXPECT_EQ(link.h->tx_flags & kTxCrc, 0);
  EXPECT_EQ(link.h->reply_timeout, timeout);
  // With the wrong value, LinkClose returns 0, as the check above shows.
  link.h->magic = kLinkMagic;  // for the fixture's close

  // A null handle is treated like one with a wrong magic.
  EXPECT_EQ(LinkReadRegisters(nullptr, 1, 1, values), 0);
  EXPECT_EQ(LinkClose(nullptr), 0);
  EXPECT_STREQ(LinkLastError(nullptr), "Handle not valid");
}

// One row of the range table; the write text is derived from read_text in the loop below.
struct RangeCase {
  int link_type;
  int first;
  int count;
  const char* read_text;  // what a read leaves; a write gives the same with "write"
};

TEST_F(LinkAccessTest, RegisterAndCountChecksComeBeforeTheDriver) {
  // Past the entry checks, the gateway itself refuses what lies above 8192.
  const char* gateway = "Gateway can't read status portion";
  // No far end here: a Modbus request that passed the checks waits one step.
  const char* rtu = "No reply to read command";
  // With a timeout of 1, each Modbus request that passes the checks gives up after a single wait
  // step, because nothing answers.
  link.h->reply_timeout = 1;
  const RangeCase cases[] = {
      {kLinkGateway, 16384, 1, gateway},
      {kLinkGateway, 16384, 2, "Illegal read register"},
      {kLinkGateway, 0, 1, "Illegal read register"},
      {kLinkGateway, 0, 0, "Illegal read register"},
      {kLinkGateway, 1, 0, "Illegal read count"},
      {kLinkGateway, 1, 129, "Illegal read count"},
      {kLinkGateway, 8190, 4, gateway},
      {kLinkModbusRtu, 60000, 10, rtu},
      {kLinkModbusRtu, 0, 1, rtu},
      {kLinkModbusRtu, 1, 129, "Illegal read count"},
      {kLinkModbusTcp, 1, 0, "Illegal read count"},
      {3, 0, 1, "Illegal read register"},  // unknown types up to 4 are range-checked
      {3, 1, 1, "Handle corruption 3"},
      {7, 0, 1, "Handle corruption 3"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.link_type << " first " << c.first << " count " << c.count);
    link.h->link_type = c.link_type;
    ReclaimBuffers(link.h);  // what a Modbus request queued was never sent
    EXPECT_EQ(LinkReadRegisters(link.h, c.first, c.count, values), 0);
    EXPECT_EQ(Error(), c.read_text);
    std::string write_text = c.read_text;
    // For example, "Illegal read count" becomes "Illegal write count" and "Gateway can't read
    // status portion" becomes "Gateway can't write status portion". Texts without " read ", such
    // as "Handle corruption 3", are the same for writes.
    if (size_t at = write_text.find(" read "); at != std::string::npos) write_text.replace(at, 6, " write ");
    ReclaimBuffers(link.h);
    EXPECT_EQ(LinkWriteRegisters(link.h, c.first, c.count, values), 0);
    EXPECT_EQ(Error(), write_text);
  }
  // Leaves the handle with a known link type for the fixture's LinkClose.
  link.h->link_type = kLinkSyMax;
}

// The rows record which link types write error text for a one-register input read or write. A
// count of 0 or 129 is refused with the same text on every type listed.
TEST_F(LinkAccessTest, InputRegistersCheckOnlyTheCount) {
  struct {
    int link_type;
    bool read_has_text;
    bool write_has_text;
  } cases[] = {
      {kLinkSyMax, true, false},       // tunnelled read; no input write
      {kLinkGateway, false, false},    // neither, silently
      {kLinkModbusAscii, true, true},
  };
  link.h->reply_timeout = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link_type);
    link.h->link_type = c.link_type;
    Preset();
    EXPECT_EQ(LinkReadInputRegisters(link.h, 0, 0, 1, values), 0);  // register 0 is not checked
    // The comparison with the sentinel tells only whether the call wrote an error, not which one.
    EXPECT_EQ(Error() != "untouched", c.read_has_text) << Error();
    Preset();
    EXPECT_EQ(LinkWriteInputRegisters(link.h, 0, 1, values), 0);
    EXPECT_EQ(Error() != "untouched", c.write_has_text) << Error();
    EXPECT_EQ(LinkReadInputRegisters(link.h, 0, 1, 0, values), 0);
    EXPECT_EQ(Error(), "Illegal read count");
    EXPECT_EQ(LinkWriteInputRegisters(link.h, 1, 129, values), 0);
    EXPECT_EQ(Error(), "Illegal write count");
  }
  // Type 9 has no driver (see the driver table test), so an input read reports "Handle corruption
  // 3".
  link.h->link_type = 9;
  EXPECT_EQ(LinkReadInputRegisters(link.h, 0, 1, 1, values), 0);
  EXPECT_EQ(Error(), "Handle corruption 3");
  link.h->link_type = kLinkSyMax;
}

// An idle routine that always returns 0. It is installed here but never run.
int Stop(std::uintptr_t) { return 0; }

TEST_F(LinkAccessTest, OptionsAndIdleRoutine) {
  // The option values are reduced to 0 or 1: 5 sets kTxCrc, and 9 gives priority 1.
  EXPECT_EQ(LinkSetOptions(link.h, 5, 9), 1);
  EXPECT_TRUE(link.h->tx_flags & kTxCrc);
  EXPECT_EQ(link.h->priority, 1);
  EXPECT_EQ(LinkSetOptions(link.h, 0, 0), 1);
  EXPECT_FALSE(link.h->tx_flags & kTxCrc);
  EXPECT_EQ(link.h->priority, 0);

  EXPECT_EQ(LinkSetIdleCallback(link.h, Stop, 42), 1);
  // A null routine selects the built-in one. The 7 passed with it is not stored, so idle_argument
  // keeps 42.
  EXPECT_EQ(LinkSetIdleCallback(link.h, nullptr, 7), 1);
  EXPECT_EQ(link.h->idle, nullptr);  // the built-in routine
  EXPECT_EQ(link.h->idle_argument, 42u);
}

// Of the five parameters, only the fourth (123, the reply timeout) takes effect on a TCP link, and
// the call still returns 1.
TEST_F(LinkAccessTest, ParametersOfALinkWithoutPortSetOnlyTheReplyTimeout) {
  link.h->link_type = kLinkModbusTcp;
  EXPECT_EQ(LinkSetParameters(link.h, 19200, 2, 2, 123, 7), 1);
  EXPECT_EQ(link.h->reply_timeout, 123);
  link.h->link_type = kLinkSyMax;
}

TEST(LinkOpenTcpTest, AHostThatRefusesOrAnEmptyHostOpensNothing) {
  // No handle exists after a failed open, so the reason is read from LinkOpenLastError instead.
  EXPECT_EQ(LinkOpenModbusTcp("", 502, 1), nullptr);
  EXPECT_STRNE(LinkOpenLastError(), "");
  // Port 1 on loopback: nobody listens there in a test environment.
  EXPECT_EQ(LinkOpenModbusTcp("127.0.0.1", 1, 1), nullptr);
  EXPECT_STRNE(LinkOpenLastError(), "");
}

TEST(LinkDriverTableTest, EveryLinkTypeHasADriverAndOthersNone) {
  // Types 3 and 4 have no driver, even though the range checks above still run for type 3.
  for (int t : {kLinkSyMax, kLinkGateway, kLinkModbusRtu, kLinkModbusAscii, kLinkModbusTcp})
    EXPECT_NE(FindLinkDriver(t), nullptr) << t;
  for (int t : {0, 3, 4, 7, 9}) EXPECT_EQ(FindLinkDriver(t), nullptr) << t;
}

}  // namespace
