// A fresh toolkit on an in-memory console and a fake link layer that
// records what connection asked of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

struct FakeLinks {
  struct Open {
    std::string kind;  // "symax", "gateway", "rtu", "ascii", "tcp"
    std::string port;
    int net_to_net = -1;
    int drop = -1;
    LinkRoute route;
  };
  struct Params {
    int baud, parity, stop_bits;
    uint16_t timeout;
    uint8_t data_bits;
  };
  std::vector<Open> opens;
  std::vector<Params> params;
  struct Options {
    int crc, priority;
    bool operator==(const Options&) const = default;
  };
  std::vector<Options> options;
  int closes = 0;
  bool fail_open = false;
  std::string open_error = "Serial port /dev/ttyX is busy: another program is using it";
  bool read_ok = true;
  uint16_t regs[13] = {};
  int live = 0;  // handles open now

  static FakeLinks& Get();
  static LinkApi Api();
};

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The error-window texts seen so far (the row-23 text of each window).
  MemoryConsole console;
  FakeLinks& fake = FakeLinks::Get();
};
