/*
 * Checks how the port box is filled and chosen from: found ports come out in natural order, and a
 * saved port goes first only when the existence check accepts it.
 */
#include "veldt/port_list.h"

#include <gtest/gtest.h>

namespace veldt {
namespace {

// Only "/dev/pts/7" counts as present, so any other saved port is treated as gone.
bool Exists(const std::string& p) { return p == "/dev/pts/7"; }

TEST(PortList, NaturalOrderAndPreferredDevice) {
  std::vector<std::string> found = {"/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyS02x",
                                    "/dev/ttyS1"};
  auto entries = PortBoxEntries(found, "/dev/pts/7", Exists);
  EXPECT_EQ(entries, (std::vector<std::string>{"/dev/pts/7", "/dev/ttyS1", "/dev/ttyS2",
                                               "/dev/ttyS02x", "/dev/ttyS10", "/dev/ttyUSB0"}));
  // Index 4: the saved port takes slot 0 and pushes the sorted ports down by one.
  EXPECT_EQ(PreferredPortIndex(entries, "/dev/ttyS10"), 4);
  // A stale or Windows-style saved port is not added; the first port is chosen.
  EXPECT_EQ(PortBoxEntries(found, "/dev/gone", Exists).size(), found.size());
  EXPECT_EQ(PortBoxEntries(found, "COM1", Exists).size(), found.size());
  EXPECT_EQ(PreferredPortIndex(entries, "COM1"), 0);
  EXPECT_EQ(PreferredPortIndex({}, "COM1"), -1);
}

}  // namespace
}  // namespace veldt
