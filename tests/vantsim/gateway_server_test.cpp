// The simulated gateway: its answers to command lines, and its faults.
#include <gtest/gtest.h>

#include <string>

#include "vantsim/gateway/gateway_server.h"
#include "vantsim/sim_options.h"

namespace vantsim::gateway {
namespace {

// The image and the log are shared by everything a test does, and each test builds its own server
// on top of them, so the test's writes to the image are what the server reads.
class GatewayServerTest : public ::testing::Test {
 protected:
  // Feeds the bytes and returns everything the server sends back.
  std::string Talk(GatewayServer& s, const std::string& bytes) {
    // Every byte is given time 0. After all bytes are in, NextByte is drained until it returns a
    // negative value, so the result is all the output queued by the whole input.
    for (char c : bytes) s.Receive(static_cast<std::uint8_t>(c), 0);
    std::string out;
    for (int b; (b = s.NextByte(0)) >= 0;) out += static_cast<char>(b);
    return out;
  }
  RegisterImage image;
  RequestLog log{nullptr, false, true};
};

// All cases run in order on one server. "W 200 …" followed by "R 200 2" shows that writes persist,
// and the oversized 4294967295 reads back as 65535.
TEST_F(GatewayServerTest, AnswersCommandLines) {
  GatewayServer s(image, &log);
  image.Set(100, 1);
  image.Set(101, 0xFFFF);
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"A 3 10\r", "\r\n"},
      {"A\r", "\r\n"},
      {"R 100 2\r", "1 65535\r\n"},
      {"W 200 4294967295 7\r", "\r\n"},
      {"R 200 2\r", "65535 7\r\n"},
      {"W 1282 1\r", "ERROR 9\r\n"},   // the actual layout is read only
      {"R 100 129\r", "ERROR 16\r\n"},
      {"R 0 1\r", "ERROR 3\r\n"},
      {"R -1 1\r", "ERROR 2\r\n"},
      {"Q 1\r", "ERROR 2\r\n"},
      {"\r\n", ""},                     // empty lines are no commands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Talk(s, c.command), c.answer);
  }
  // Only read and write requests that got past parsing are logged, together with any refusal code.
  // "A", "Q", the blank line, "R 0 1" and "R -1 1" leave no log line.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"READ 100 2", "WRITE 200 2", "READ 200 2", "WRITE 1282 1 ERROR 9",
                                                   "READ 100 129 ERROR 16"}));
}

TEST_F(GatewayServerTest, LogsTheRouteOfEachRequest) {
  GatewayServer s(image, &log);
  // The route set by "A 3 10" is attached to the following request's log line as "via 3,10".
  Talk(s, "A 3 10\rR 1 1\r");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"READ 1 1 via 3,10"});
}

TEST_F(GatewayServerTest, ACommandTooLongIsRefusedWhole) {
  GatewayServer s(image, &log);
  // A 3000-digit line is refused once with ERROR 2. The next command still gets a normal answer,
  // so no tail of the long line is taken as a command.
  EXPECT_EQ(Talk(s, "W 1 " + std::string(3000, '1') + "\r"), "ERROR 2\r\n");
  EXPECT_EQ(Talk(s, "R 1 1\r").back(), '\n');
}

TEST_F(GatewayServerTest, FaultsHitOnlyDataCommandsInTurn) {
  Faults f;
  // One of each fault. "A" is untouched, and the data commands then meet garbage, silence, an
  // error, a half line and finally a normal answer, in that order.
  f.garbage = f.silent = f.error = f.half = 1;
  GatewayServer s(image, &log, f);
  image.Set(1, 12345);
  EXPECT_EQ(Talk(s, "A 1\r"), "\r\n");
  const std::string junk = Talk(s, "R 1 1\r");
  // 300 junk bytes without any CR or LF, then the two-byte line end.
  EXPECT_EQ(junk.size(), 302u);
  EXPECT_EQ(junk.find_first_of("\r\n"), 300u);
  EXPECT_EQ(Talk(s, "R 1 1\r"), "");
  EXPECT_EQ(Talk(s, "W 1 5\r"), "ERROR 17\r\n");
  // The half-line fault cuts "12345\r\n" after three characters and sends no line end.
  EXPECT_EQ(Talk(s, "R 1 1\r"), "123");
  EXPECT_EQ(Talk(s, "R 1 1\r"), "12345\r\n");
}

TEST(GatewayOptionsTest, ProtocolAndFaults) {
  const char* argv[] = {"vantsim", "--protocol", "gateway", "--garbage", "2", "--error-reply=1", "--half-line", "3"};
  SimOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions(8, const_cast<char**>(argv), &o, &error)) << error;
  EXPECT_EQ(o.protocol, "gateway");
  EXPECT_EQ(o.gateway_faults.garbage, 2);
  EXPECT_EQ(o.gateway_faults.error, 1);
  EXPECT_EQ(o.gateway_faults.half, 3);
}

}  // namespace
}  // namespace vantsim::gateway
