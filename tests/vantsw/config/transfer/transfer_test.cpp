// Send, fetch and the actual layout against a simulated module, checked by
// what the module was asked for and what it holds afterwards.

#include "vantsw/config/transfer/transfer.h"

#include <gtest/gtest.h>

#include "sim_link.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/config/map_table.h"
#include "vantsw/config/transfer/link_module.h"
#include "vantsw/config/transfer/send_plan.h"

namespace vantsw::config::testing {
namespace {

using Lines = std::vector<std::string>;

// Joins the request lists in order; the tests build an expected request sequence from fixed parts
// and a per-case middle part.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Layout entry i is 0x0100+i, and map entry i is {1+i, 769+i, 1, i, i%16}. The third field is 1
// because an entry whose third field is 0 ends the map. For example, entry 3 (i=2) ends in 2,
// which is the value checked at register 2063.
ModuleConfig SampleConfig(int layout_count, int map_entries) {
  ModuleConfig cfg = DefaultConfig();
  cfg.option1 = 0x41;
  cfg.option2 = 7;
  cfg.layoutCount = static_cast<std::uint16_t>(layout_count);
  for (int i = 0; i < layout_count; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x0100 + i);
  for (int i = 0; i < map_entries; ++i)
    cfg.map[i] = {static_cast<std::uint16_t>(1 + i), static_cast<std::uint16_t>(769 + i), 1,
                  static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 16)};
  return cfg;
}

using TransferTest = SimLinkTest;

// Layout count at 1025, layout from 1026 in blocks of at most 64: a count of 65 gives 64 at 1026
// plus 1 at 1090, and 256 gives four blocks. The map read at 2049 is one entry, because the
// module's map is empty.
TEST_F(TransferTest, FetchReadsTheLayoutInBlocksOf64) {
  Connect();
  const struct {
    int count;
    Lines layout_requests;
  } cases[] = {
      {0, {}},
      {64, {"READ 1026 64"}},
      {65, {"READ 1026 64", "READ 1090 1"}},
      {256, {"READ 1026 64", "READ 1090 64", "READ 1154 64", "READ 1218 64"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Module().Set(1025, static_cast<std::uint16_t>(c.count));
    for (int i = 0; i < c.count; ++i) Module().Set(1026 + i, static_cast<std::uint16_t>(0x0200 + i));
    ForgetRequests();
    ModuleConfig cfg = DefaultConfig();
    ASSERT_TRUE(FetchConfig(link, cfg)) << LinkLastError(link);
    // The options are read first, then the count, then the layout blocks, then the map.
    EXPECT_EQ(Requests(), Concat({{"READ 1795 3", "READ 1025 1"}, c.layout_requests, {"READ 2049 5"}}));
    EXPECT_EQ(cfg.layoutCount, c.count);
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(cfg.layout[i], 0x0200 + i);
    EXPECT_EQ(cfg.option3, 13);
  }
}

TEST_F(TransferTest, RoundTripOnARealisticLineAt9600Baud) {
  Connect(SimLine().Baud(9600));
  ModuleConfig cfg = SampleConfig(3, 2);
  ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
  ModuleConfig back = DefaultConfig();
  ASSERT_TRUE(FetchConfig(link, back)) << LinkLastError(link);
  EXPECT_EQ(back, cfg);
  // Send: options, count, one layout block, 2 entries + end + zero entry;
  // fetch: options, count, one layout block, 2 entries + end.
  EXPECT_EQ(Requests().size(), (3u + 4u) + (3u + 3u));
}

// Every way the line can be set up carries the same transfer; the module
// sees the route it was sent along.
TEST_F(TransferTest, RoundTripInEveryLineMode) {
  LinkRoute two_drops;
  two_drops.count = 2;
  two_drops.drops[0] = 5;
  two_drops.drops[1] = 12;
  const struct {
    const char* name;
    SimLine line;
    const char* first_request;
  } cases[] = {
      {"checksum, short opcodes", SimLine(), "WRITE 1795 3"},
      {"CRC", SimLine().Crc(), "WRITE 1795 3"},
      {"extended opcodes", SimLine().Extended(), "WRITE 1795 3"},
      {"CRC and extended opcodes", SimLine().Crc().Extended(), "WRITE 1795 3"},
      {"route", SimLine().Route(two_drops, false), "WRITE 1795 3 via 5,12"},
      {"net-to-net", SimLine().Route(two_drops, true), "WRITE 1795 3 via 105,5*,12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case connects afresh and tears down at the end of its loop, so no line state or request
    // log carries into the next case.
    Connect(c.line);
    // A layout of 70 entries needs two blocks, so the first request is followed by a split layout
    // write.
    ModuleConfig cfg = SampleConfig(70, 4);
    ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
    ModuleConfig back = DefaultConfig();
    ASSERT_TRUE(FetchConfig(link, back)) << LinkLastError(link);
    EXPECT_EQ(back, cfg);
    ASSERT_FALSE(Requests().empty());
    // The first request also shows the route, as the module saw it.
    EXPECT_EQ(Requests().front(), c.first_request);
    TearDown();
  }
}

TEST_F(TransferTest, FetchOfAnEmptyMapReadsOneEntryAndClearsTheMap) {
  Connect();
  Module().Set(2049, 5);
  Module().Set(2050, 800);
  // Register 2051 is the third field of the first entry, so this entry is the end.
  Module().Set(2051, 0);  // count 0 ends the map at once
  Module().Set(2054, 9);  // whatever follows is not read
  ModuleConfig cfg = SampleConfig(0, 500);
  ASSERT_TRUE(FetchConfig(link, cfg)) << LinkLastError(link);
  EXPECT_EQ(Requests(), (Lines{"READ 1795 3", "READ 1025 1", "READ 2049 5"}));
  EXPECT_EQ(cfg.map[0], (MapEntry{5, 800, 0, 0, 0}));
  // The fetch replaces the 500 entries already present: entry 0 holds what was read, and every
  // entry after it is cleared.
  for (int i = 1; i < kMapMax; ++i) ASSERT_EQ(cfg.map[i], MapEntry{}) << i;
}

TEST_F(TransferTest, SendWritesTheMapAndOneZeroEntryAfterItsEnd) {
  Connect();
  ModuleConfig cfg = SampleConfig(65, 3);
  cfg.map[4] = {1, 2, 3, 4, 5};  // junk behind the end: replaced by zeros
  ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
  // The layout count of 65 gives writes at 1026 (64) and 1090 (1). With map entries at 2049 +
  // 5*(n-1), entries 1-3 are at 2049, 2054 and 2059, the ending entry is at 2064 and the zero
  // entry is at 2069.
  EXPECT_EQ(Requests(), (Lines{"WRITE 1795 3", "WRITE 1025 1", "WRITE 1026 64", "WRITE 1090 1",
                               "WRITE 2049 5", "WRITE 2054 5", "WRITE 2059 5", "WRITE 2064 5",
                               "WRITE 2069 5"}));
  // The send clears the caller's junk entry beyond the end, so the config then matches what the
  // module holds.
  EXPECT_EQ(cfg.map[4], MapEntry{});
  EXPECT_EQ(Module().Get(1795), 0x41);
  EXPECT_EQ(Module().Get(1025), 65);
  EXPECT_EQ(Module().Get(1026 + 64), 0x0100 + 64);
  EXPECT_EQ(Module().Get(2059), 3);
  EXPECT_EQ(Module().Get(2063), 2);  // rotate of entry 3
  // The ending entry and the zero entry after it cover 2064..2073, all of them zero.
  for (int r = 2064; r < 2074; ++r) EXPECT_EQ(Module().Get(r), 0) << r;

  // And back: the module now holds what was sent.
  ModuleConfig back = DefaultConfig();
  ASSERT_TRUE(FetchConfig(link, back)) << LinkLastError(link);
  EXPECT_EQ(back, cfg);
}

TEST_F(TransferTest, SendOfAFullMapWritesExactly500Entries) {
  Connect();
  ModuleConfig cfg = SampleConfig(0, 500);
  ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
  const Lines sent = Requests();
  // Options and count, with no layout blocks since the count is 0, then one write per entry. A
  // full map has no room for an ending or zero entry: entry 500 starts at 2049 + 5*499 = 4544.
  ASSERT_EQ(sent.size(), 2u + 500u);
  EXPECT_EQ(sent[2], "WRITE 2049 5");
  EXPECT_EQ(sent.back(), "WRITE 4544 5");
  // The last field of entry 500 is 499 % 16 = 3.
  EXPECT_EQ(Module().Get(4548), 499 % 16);
}

TEST_F(TransferTest, ActualLayoutIsHeldTo256Entries) {
  Connect();
  // The actual layout count lives at 1282 and its entries from 1283; a count of 300 is held to
  // 256, which is read as four blocks of 64.
  Module().Set(1282, 300);
  LayoutTable layout{};
  int count = -1;
  ASSERT_TRUE(ReadActualLayout(link, layout, count)) << LinkLastError(link);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(Requests(), (Lines{"READ 1282 1", "READ 1283 64", "READ 1347 64", "READ 1411 64",
                               "READ 1475 64"}));
}

TEST_F(TransferTest, ActualLayoutOfTheDemoRing) {
  Connect();
  LayoutTable layout{};
  int count = -1;
  ASSERT_TRUE(ReadActualLayout(link, layout, count)) << LinkLastError(link);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(layout[0], 0x0102);
  EXPECT_EQ(layout[2], 0x0233);
  EXPECT_EQ(Requests(), (Lines{"READ 1282 1", "READ 1283 3"}));
}

TEST_F(TransferTest, AFailedFetchLeavesTheConfigurationAsItWas) {
  // Silent plus a short timeout makes the first read fail quickly.
  Connect(SimLine().Silent().Timeout(30));  // a module that never answers
  const ModuleConfig before = SampleConfig(10, 3);
  ModuleConfig cfg = before;
  EXPECT_FALSE(FetchConfig(link, cfg));
  EXPECT_STREQ(LinkLastError(link), "Read reply timeout");
  EXPECT_EQ(cfg, before);
  LayoutTable layout{};
  layout[0] = 0x1234;
  int count = 7;
  EXPECT_FALSE(ReadActualLayout(link, layout, count));
  // On failure, count and layout keep their old values, not partial results.
  EXPECT_EQ(count, 7);
  EXPECT_EQ(layout[0], 0x1234);
}

TEST_F(TransferTest, ASendStopsAtTheFirstRefusal) {
  Connect(SimLine().Timeout(30));
  ModuleConfig cfg = SampleConfig(2, 1);
  sim->Stop();  // nobody answers any more
  EXPECT_FALSE(SendConfig(link, cfg));
  EXPECT_STREQ(LinkLastError(link), "Write reply timeout");
  // With the simulator stopped, no request reaches the module, so the request log stays empty.
  EXPECT_TRUE(Requests().empty());
}

// The module refuses one write in the middle of a send: the send stops
// there, and its report names exactly what the module took before.
TEST_F(TransferTest, ASendThatStopsPartWaySaysWhatTheModuleHolds) {
  Connect();
  const struct {
    const char* what;
    int refused;  // a register the module will not take
    const char* written;
    std::size_t writes;  // requests that reached the module, refused one included
  } cases[] = {
      {"options", kRegOptions, "", 1},
      {"second layout block", kRegLayout + 64, "options, layout count, layout 1-64", 4},
      {"second map entry", static_cast<int>(MapEntryRegister(2)), "options, layout count, layout 1-70, map 1", 6},
      {"ending entry", static_cast<int>(MapEntryRegister(4)), "options, layout count, layout 1-70, map 1-3", 8},
      {"zero entry after the end", static_cast<int>(MapEntryRegister(5)),
       "options, layout count, layout 1-70, map 1-3, map end", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Module().RefuseWrites(c.refused, c.refused);
    ForgetRequests();
    ModuleConfig cfg = SampleConfig(70, 3);
    SendReport report;
    EXPECT_FALSE(SendConfig(link, cfg, &report));
    EXPECT_EQ(report.written, c.written);
    EXPECT_EQ(report.error, LinkLastError(link));
    EXPECT_FALSE(report.error.empty());
    EXPECT_EQ(Requests().size(), c.writes) << "nothing after the refused write";
    // Lifts the refusal so the next case starts with a module that takes every write.
    Module().RefuseWrites(c.refused, c.refused, false);
  }
  EXPECT_EQ(Module().Get(1795), 0x41) << "the options of the new configuration are in";
}

// Layout codes with the top bit set print as ten digits on a gateway's
// line: 64 of them do not fit one command. The send finds that before it
// writes anything and cuts the layout into blocks that fit.
TEST_F(TransferTest, AGatewaySendCutsTheLayoutIntoLinesThatFit) {
  Connect(SimLine().Gateway());
  ModuleConfig cfg = SampleConfig(64, 1);
  for (int i = 0; i < 64; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x8000 + i);
  SendReport report;
  ASSERT_TRUE(SendConfig(link, cfg, &report)) << report.error;
  int layout_writes = 0;
  for (const auto& line : Requests())
    if (line.rfind("WRITE 10", 0) == 0 && line != "WRITE 1025 1") ++layout_writes;
  EXPECT_GT(layout_writes, 1);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(Module().Get(kRegLayout + i), 0x8000 + i) << i;
  EXPECT_EQ(Module().Get(MapEntryRegister(1)), 1);
  // Their five-digit values do not fit one reply line either: the fetch
  // reads them in blocks that do.
  ModuleConfig back;
  ASSERT_TRUE(FetchConfig(link, back)) << LinkLastError(link);
  EXPECT_EQ(back.layout, cfg.layout);
}

TEST(SendPlan, EveryWriteIsCheckedForTheLinkThatCarriesIt) {
  LinkHandle gateway, rtu, ascii, symax;
  gateway.link_type = kLinkGateway;
  rtu.link_type = kLinkModbusRtu;
  ascii.link_type = kLinkModbusAscii;
  // 0xFFFF values make the longest printed line, and 1 makes the shortest.
  std::vector<std::uint16_t> big(128, 0xFFFF), small(128, 1);
  const struct {
    const char* what;
    const LinkHandle* link;
    int first, count;
    const std::uint16_t* values;
    bool fits;
  } cases[] = {
      {"no link", nullptr, 1, 1, small.data(), false},
      {"Sy/Max, 128 registers", &symax, 1, 128, small.data(), true},
      {"Sy/Max, beyond its range", &symax, 16384, 2, small.data(), false},
      {"Sy/Max, count 0", &symax, 1, 0, small.data(), false},
      {"gateway, short line", &gateway, 1026, 64, small.data(), true},
      {"gateway, line too long", &gateway, 1026, 64, big.data(), false},
      {"gateway, status portion", &gateway, 8192, 2, small.data(), false},
      {"RTU, 123 registers", &rtu, 1, 123, small.data(), true},
      {"RTU, 128 registers: byte count overflows", &rtu, 1, 128, small.data(), false},
      {"ASCII, 127 registers", &ascii, 1, 127, small.data(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_EQ(WriteFits(c.link, c.first, c.count, c.values, &why), c.fits) << why;
    // A reason is given exactly when the write does not fit.
    EXPECT_EQ(why.empty(), c.fits);
  }
}

TEST(SendPlan, ACheckThatFailsWritesNothingAndLeavesTheConfiguration) {
  ModuleConfig cfg = SampleConfig(3, 2);
  // An entry beyond the map's end: it stays, which shows that a failed check changes nothing in
  // the config, not even the clearing of junk.
  cfg.map[3] = {1, 2, 3, 4, 5};
  const ModuleConfig before = cfg;
  SendReport report;
  EXPECT_FALSE(SendConfig(nullptr, cfg, &report));
  EXPECT_EQ(report.error, "Not sent: Handle not valid");
  EXPECT_TRUE(report.written.empty());
  EXPECT_EQ(cfg, before);
}

// The link that LinkModule's callback returns; it is set only for the duration of the test below
// and cleared at its end.
LinkHandle* g_editor_link = nullptr;

TEST_F(TransferTest, EditorsReachTheModuleThroughLinkModule) {
  Connect();
  g_editor_link = link;
  LinkModule module([] { return g_editor_link; });
  ModuleConfig cfg = SampleConfig(2, 1);
  ASSERT_TRUE(module.SendConfig(cfg)) << module.LastError();
  LayoutTable layout{};
  int count = 0;
  ASSERT_TRUE(module.ReadActualLayout(layout, count));
  // The demo module's actual layout holds 3 entries.
  EXPECT_EQ(count, 3);
  std::uint16_t value = 0x77;
  ASSERT_TRUE(module.WriteRegisters(1810, &value, 1));
  value = 0;
  ASSERT_TRUE(module.ReadRegisters(1810, &value, 1));
  EXPECT_EQ(value, 0x77);
  // Register 0 is refused, and the error comes back through LastError().
  EXPECT_FALSE(module.ReadRegisters(0, &value, 1));
  EXPECT_EQ(module.LastError(), "Illegal read register");
  g_editor_link = nullptr;
}

}  // namespace
}  // namespace vantsw::config::testing
