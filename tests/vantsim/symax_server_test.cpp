// What the module answers to each kind of message, refusals included.

#include <gtest/gtest.h>

#include "slave_harness.h"

namespace vantsim::testing {
namespace {

// One message and what must come back: the route and data handed to the server, the route and data
// of its reply, and the single log line expected.
struct Case {
  const char* name;
  Bytes route;
  Bytes request;
  Bytes reply_route;
  Bytes reply;
  const char* log;  // nullptr: no request line
};

// Register numbers in the log are the byte address halved plus one: 0x0000 is register 1, 0x7FFE
// is 16384 and 0x0A02 is 1282. Refusals reply 0xA2, then the request's second byte and an error
// code, such as 3 for an odd or out-of-range address.
const Case kCases[] = {
    {"short read of two registers", {}, {0x00, 0x09, 0x00, 0x00, 0x00, 0x01}, {},
     {0x86, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "READ 1 2"},
    {"read past the last register", {}, {0x00, 0x09, 0x7F, 0xFE, 0x00, 0x01}, {},
     {0xA2, 0x09, 3}, "READ 16384 2 ERROR 3"},
    {"read of 129 registers", {}, {0x00, 0x09, 0x00, 0x00, 0x00, 0x80}, {},
     {0xA2, 0x09, 16}, "READ 1 129 ERROR 16"},
    {"odd byte address", {}, {0x00, 0x09, 0x00, 0x01, 0x00, 0x00}, {},
     {0xA2, 0x09, 3}, "READ 1 1 ERROR 3"},
    {"extended read error in the status byte", {}, {0x20, 0x01, 0, 0, 0, 0x7F, 0xFE, 0, 1}, {},
     {0x90, 0x01, 0, 0, 3, 0x7F, 0xFE}, "READ 16384 2 ERROR 3"},
    {"short write of 0xFFFF is a value, not the end", {}, {0x02, 0x04, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}, {},
     {0x80, 0x04}, "WRITE 2 1"},
    {"short write without its FF FF end", {}, {0x02, 0x04, 0x00, 0x02, 0x12, 0x34}, {},
     {0xA2, 0x04, 2}, nullptr},
    {"write into the actual layout is refused", {}, {0x02, 0x04, 0x0A, 0x02, 0x00, 0x05, 0xFF, 0xFF}, {},
     {0xA2, 0x04, 9}, "WRITE 1282 1 ERROR 9"},
    {"extended write", {}, {0x1E, 0x3F, 0x00, 0x0E, 0x04, 0x00, 0x41}, {},
     {0x92, 0x3F, 0, 0, 0}, "WRITE 1795 1"},
    {"extended write refused in its status byte", {}, {0x1E, 0x3F, 0x00, 0x3F, 0xF6, 0x00, 0x00}, {},
     {0x92, 0x3F, 0, 0, 9}, "WRITE 8188 1 ERROR 9"},
    {"tunnelled read beyond the input registers", {}, {0x22, 0xBA, 0xD5, 0x00, 0x04, 0x3F, 0xFF, 0x00, 0x02}, {},
     {0x92, 0xBA, 0xD5, 0x00, 0x84, 0x02}, "READIN 16384 2 ERROR 3"},
    {"unknown opcode", {}, {0x55, 0x03}, {}, {0xA2, 0x03, 1}, nullptr},
    {"empty message", {}, {}, {}, {0xA2, 0x00, 2}, nullptr},
    {"route of lower-case digits, reversed", {'0', 'a', '1', 'f'}, {0x00, 0x02, 0x00, 0x00, 0x00, 0x00},
     {'1', 'f', '0', 'a'}, {0x86, 0x02, 0x00, 0x00, 0x00, 0x00}, "READ 1 1 via 10,31"},
    {"route that is not hexadecimal", {'0', 'G'}, {0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, {},
     {0xA2, 0x02, 29}, nullptr},
};

// Each case runs on a fresh harness with registers 1 and 2 set to zero, and Handle is called
// directly, without the line framing.
TEST(SymaxServer, AnswersEachMessage) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SlaveHarness h;
    h.image.Set(1, 0);
    h.image.Set(2, 0);
    const auto reply = h.server.Handle({c.route, c.request});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->route, c.reply_route);
    EXPECT_EQ(reply->data, c.reply);
    // The log, minus its lines starting "# ", must hold exactly the expected line, or nothing when
    // log is null.
    EXPECT_EQ(h.Requests(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
  }
}

// The short write stores 0x0007 and 0xABCD from byte address 0x1000 (registers 2049 and 2050) up
// to its FF FF end; the extended write puts 0x1234 at 0x1004, which is register 2051.
TEST(SymaxServer, WritesLandInTheImage) {
  SlaveHarness h;
  h.server.Handle({{}, {0x02, 0x01, 0x10, 0x00, 0x00, 0x07, 0xAB, 0xCD, 0xFF, 0xFF}});
  h.server.Handle({{}, {0x1E, 0x02, 0x00, 0x10, 0x04, 0x12, 0x34}});
  EXPECT_EQ(h.image.Get(2049), 7);
  EXPECT_EQ(h.image.Get(2050), 0xABCD);
  EXPECT_EQ(h.image.Get(2051), 0x1234);
}

}  // namespace
}  // namespace vantsim::testing
