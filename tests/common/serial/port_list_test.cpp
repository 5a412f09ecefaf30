/*
 * Checks serial port discovery against a throwaway directory tree laid out like /dev and
 * /sys/class/tty, so results do not depend on the machine running the test. SetUp builds the tree
 * and fills a PortScanRoots. TtyS and Device add entries to it, and each test then passes the
 * roots to EnumerateSerialPorts. The tests cover which nodes count as ports and in what order, the
 * environment list added after them, the kMaxSerialPorts cap, the real VANT_SERIAL_PORTS variable,
 * and which names NormalizePortName upper-cases.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/serial/serial_port.h"

namespace serial {
namespace {

namespace fs = std::filesystem;

// A fake /dev and /sys/class/tty; device nodes are links to /dev/null so
// that they are character devices without needing mknod.
class FakeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and remove_all clears anything a crashed
    // run with the same id left behind.
    root_ = fs::temp_directory_path() / ("vant_ports_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dev/serial/by-id");
    fs::create_directories(root_ / "sys");
    roots_.dev = (root_ / "dev").string();
    roots_.sys_class_tty = (root_ / "sys").string();
    roots_.env_list = "";
  }
  void TearDown() override { fs::remove_all(root_); }

  void Device(const std::string& name) { fs::create_symlink("/dev/null", root_ / "dev" / name); }
  // A ttyS entry with driver false gets no device/driver folder, and a null type writes no type
  // file; each case decides whether the node is listed.
  void TtyS(const std::string& name, bool driver, const char* type) {
    fs::path sys = root_ / "sys" / name;
    fs::create_directories(driver ? sys / "device/driver" : sys);
    if (type) std::ofstream(sys / "type") << type << "\n";
    Device(name);
  }
  std::string Dev(const std::string& name) { return (root_ / "dev" / name).string(); }

  fs::path root_;
  PortScanRoots roots_;
};

TEST_F(FakeTree, ListsRealPortsInAStableOrderThenTheEnvironment) {
  // Expected result: ttyS2 comes before ttyS10 because the digits are compared as numbers. ttyS0
  // (type "0") and ttyS1 (no driver) are left out, ttyAMA0 is left out, and the by-id link follows
  // the ttyACM devices.
  TtyS("ttyS10", true, "4");
  TtyS("ttyS2", true, "4");
  TtyS("ttyS0", true, "0");    // a node with no UART behind it
  TtyS("ttyS1", false, nullptr);
  Device("ttyUSB10");
  Device("ttyUSB2");
  Device("ttyACM0");
  Device("ttyAMA0");           // not a kind we list
  fs::create_symlink("../../ttyUSB2", root_ / "dev/serial/by-id/usb-FTDI_X-if00-port0");
  // The empty field between the two colons and the second /tmp/vantsim are the blank and the
  // repeat that the list must drop.
  roots_.env_list = "/tmp/vantsim:/dev/ttyUSB2x::/tmp/vantsim";
  // The environment keeps case and order, and drops repeats and blanks.
  std::vector<std::string> want = {Dev("ttyS2"),   Dev("ttyS10"),  Dev("ttyUSB2"),
                                   Dev("ttyUSB10"), Dev("ttyACM0"),
                                   Dev("serial/by-id/usb-FTDI_X-if00-port0"),
                                   "/tmp/vantsim", "/dev/ttyUSB2x"};
  EXPECT_EQ(EnumerateSerialPorts(roots_), want);
}

TEST_F(FakeTree, EmptyMachineGivesAnEmptyListAndTheLimitIsForty) {
  EXPECT_TRUE(EnumerateSerialPorts(roots_).empty());
  std::string many;
  for (int i = 0; i < 50; ++i) many += "/tmp/p" + std::to_string(i) + ":";
  // Fifty entries /tmp/p0 to /tmp/p49 go in; only the first 40 survive, so the last one kept is
  // /tmp/p39.
  roots_.env_list = many.c_str();
  auto ports = EnumerateSerialPorts(roots_);
  ASSERT_EQ(ports.size(), kMaxSerialPorts);
  EXPECT_EQ(ports.back(), "/tmp/p39");
}

TEST(PortList, TheRealListEndsWithVantSerialPorts) {
  setenv("VANT_SERIAL_PORTS", "/tmp/SimA:/tmp/simB", 1);
  auto ports = EnumerateSerialPorts();
  unsetenv("VANT_SERIAL_PORTS");
  ASSERT_GE(ports.size(), 2u);
  EXPECT_EQ(ports[ports.size() - 2], "/tmp/SimA");
  EXPECT_EQ(ports.back(), "/tmp/simB");
}

// Only com or COM followed by digits is upper-cased: "com" without a number, "combo" and a path
// that contains com stay as they are.
TEST(PortList, OnlyWindowsStyleNamesAreUpperCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"com1", "COM1"},           {"Com12", "COM12"},       {"COM3", "COM3"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/com1", "/dev/com1"},
      {"combo", "combo"},         {"com", "com"},           {"/tmp/VantSim", "/tmp/VantSim"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizePortName(in), out) << in;
}

}  // namespace
}  // namespace serial
