// Send, fetch and the actual layout against a simulated module, checked by
// what the module was asked for and what it holds afterwards.

#include "vantsw/config/transfer/transfer.h"

#include <gtest/gtest.h>

#include "sim_link.h"
#include "vantsw/config/transfer/link_module.h"

namespace vantsw::config::testing {
namespace {

using Lines = std::vector<std::string>;

Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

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
    Connect(c.line);
    ModuleConfig cfg = SampleConfig(70, 4);
    ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
    ModuleConfig back = DefaultConfig();
    ASSERT_TRUE(FetchConfig(link, back)) << LinkLastError(link);
    EXPECT_EQ(back, cfg);
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests().front(), c.first_request);
    TearDown();
  }
}

TEST_F(TransferTest, FetchOfAnEmptyMapReadsOneEntryAndClearsTheMap) {
  Connect();
  Module().Set(2049, 5);
  Module().Set(2050, 800);
  Module().Set(2051, 0);  // count 0 ends the map at once
  Module().Set(2054, 9);  // whatever follows is not read
  ModuleConfig cfg = SampleConfig(0, 500);
  ASSERT_TRUE(FetchConfig(link, cfg)) << LinkLastError(link);
  EXPECT_EQ(Requests(), (Lines{"READ 1795 3", "READ 1025 1", "READ 2049 5"}));
  EXPECT_EQ(cfg.map[0], (MapEntry{5, 800, 0, 0, 0}));
  for (int i = 1; i < kMapMax; ++i) ASSERT_EQ(cfg.map[i], MapEntry{}) << i;
}

TEST_F(TransferTest, SendWritesTheMapAndOneZeroEntryAfterItsEnd) {
  Connect();
  ModuleConfig cfg = SampleConfig(65, 3);
  cfg.map[4] = {1, 2, 3, 4, 5};  // junk behind the end: replaced by zeros
  ASSERT_TRUE(SendConfig(link, cfg)) << LinkLastError(link);
  EXPECT_EQ(Requests(), (Lines{"WRITE 1795 3", "WRITE 1025 1", "WRITE 1026 64", "WRITE 1090 1",
                               "WRITE 2049 5", "WRITE 2054 5", "WRITE 2059 5", "WRITE 2064 5",
                               "WRITE 2069 5"}));
  EXPECT_EQ(cfg.map[4], MapEntry{});
  EXPECT_EQ(Module().Get(1795), 0x41);
  EXPECT_EQ(Module().Get(1025), 65);
  EXPECT_EQ(Module().Get(1026 + 64), 0x0100 + 64);
  EXPECT_EQ(Module().Get(2059), 3);
  EXPECT_EQ(Module().Get(2063), 2);  // rotate of entry 3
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
  ASSERT_EQ(sent.size(), 2u + 500u);
  EXPECT_EQ(sent[2], "WRITE 2049 5");
  EXPECT_EQ(sent.back(), "WRITE 4544 5");
  EXPECT_EQ(Module().Get(4548), 499 % 16);
}

TEST_F(TransferTest, ActualLayoutIsHeldTo256Entries) {
  Connect();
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
  EXPECT_EQ(count, 7);
  EXPECT_EQ(layout[0], 0x1234);
}

TEST_F(TransferTest, ASendStopsAtTheFirstRefusal) {
  Connect(SimLine().Timeout(30));
  ModuleConfig cfg = SampleConfig(2, 1);
  sim->Stop();  // nobody answers any more
  EXPECT_FALSE(SendConfig(link, cfg));
  EXPECT_STREQ(LinkLastError(link), "Write reply timeout");
  EXPECT_TRUE(Requests().empty());
}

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
  EXPECT_EQ(count, 3);
  std::uint16_t value = 0x77;
  ASSERT_TRUE(module.WriteRegisters(1810, &value, 1));
  value = 0;
  ASSERT_TRUE(module.ReadRegisters(1810, &value, 1));
  EXPECT_EQ(value, 0x77);
  EXPECT_FALSE(module.ReadRegisters(0, &value, 1));
  EXPECT_EQ(module.LastError(), "Illegal read register");
  g_editor_link = nullptr;
}

}  // namespace
}  // namespace vantsw::config::testing
