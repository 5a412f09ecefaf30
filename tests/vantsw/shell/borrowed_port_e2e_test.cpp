// The two Utility functions that borrow the link's serial port, run from
// the menu of the real vantsw in a real terminal (tmux): the terminal
// emulator against a simulated device console, and the firmware download
// against the simulated loader. Each ends back on the intact menu.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "background_process.h"
#include "common/serial/serial_port.h"
#include "tmux_session.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_record.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BorrowedPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/vant-borrow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    tty = (dir / "device.tty").string();
  }
  void TearDown() override {
    device.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Starts vantsim with these arguments on dir/device.tty and writes a
  // setup file whose link and terminal both use that port.
  void StartDevice(std::vector<std::string> args, uint16_t termDataBits = 1, bool trapErrors = true) {
    args.insert(args.begin(), VANTSIM_BIN);
    args.insert(args.end(), {"--link", tty});
    device = std::make_unique<BackgroundProcess>(args, (dir / "device.out").string());
    ASSERT_TRUE(device->Started());
    ASSERT_TRUE(WaitForPath(tty)) << ReadFile(dir / "device.out");
    setenv("VANT_SERIAL_PORTS", tty.c_str(), 1);
    const std::vector<std::string> ports = serial::EnumerateSerialPorts();
    unsetenv("VANT_SERIAL_PORTS");
    uint16_t index = 0;
    while (index < ports.size() && ports[index] != tty) ++index;
    ASSERT_LT(index, ports.size());
    SetupRecord record = DefaultSetupRecord();
    record.connection_type = kConnSyMax;
    record.link_port = index;
    record.term_port = index;
    record.term_parity = 0;
    record.term_data_bits = termDataBits;
    record.trap_errors = trapErrors ? 0 : 1;  // a choice index: YES, NO
    ASSERT_EQ(StoreSetupRecord((dir / kSetupFileName).string(), record), SetupStore::kOk);
  }

  // vantsw between two snapshots of the terminal modes.
  std::string Command() const {
    return "cd " + TmuxSession::Quote(dir.string()) + " && stty -g > before; env TERM=xterm-256color " +
           "LC_ALL=C.UTF-8 VANT_SERIAL_PORTS=" + TmuxSession::Quote(tty) + " " + TmuxSession::Quote(VANTSW_BIN) +
           "; rc=$?; stty -g > after; echo EXIT=$rc; sleep 120";
  }

  // Back on the title screen with its menu bar, nothing else left over.
  static void ExpectMenuIntact(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.WaitFor("Use F10 to clear error window")) << tmux.Capture();
    const std::string screen = tmux.Capture();
    EXPECT_NE(screen.find("CONFIGURATION AND UTILITY SOFTWARE"), std::string::npos) << screen;
    EXPECT_NE(screen.find("oNline          oFfline          Utility          Setup          Quit"),
              std::string::npos)
        << screen;
  }

  void QuitAndCheckTheTerminal(TmuxSession& tmux) {
    tmux.Send("q");
    ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("EXIT=0"), std::string::npos) << tmux.Capture();
    EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after")) << "terminal modes given back";
  }

  fs::path dir;
  std::string tty;
  std::unique_ptr<BackgroundProcess> device;
};

TEST_F(BorrowedPortTest, TerminalEmulatorTalksToTheDeviceAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(
      StartDevice({"--echo", "--banner", "DEVICE READY\\a", "--log", (dir / "device.log").string()}));
  TmuxSession tmux(Command());
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();

  tmux.Send("u");
  ASSERT_TRUE(tmux.WaitFor("BBS terminal emulator")) << tmux.Capture();
  tmux.Send("b");
  ASSERT_TRUE(tmux.WaitFor("To send hex sequence, type INSERT key, enter hex codes, type ENTER.")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("NOTE:"), std::string::npos) << "the link's own port was borrowed";
  EXPECT_EQ(tmux.Capture().find("oNline"), std::string::npos) << "the full-screen display is left";

  tmux.Send("h i Enter");
  ASSERT_TRUE(tmux.WaitFor("DEVICE READY")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("hi"), std::string::npos);
  // Ctrl-C goes to the device; the program keeps running.
  tmux.Send("C-c");
  tmux.Send("F1");
  tmux.Send("z");
  const std::string typed = "RX 68\nRX 69\nRX 0D\nRX 03\nRX 1B\nRX 4F\nRX 50\nRX 7A\n";
  for (int i = 0; i < 400 && ReadFile(dir / "device.log") != typed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadFile(dir / "device.log"), typed);

  tmux.Send("C-End");
  ASSERT_NO_FATAL_FAILURE(ExpectMenuIntact(tmux));
  EXPECT_EQ(tmux.Capture().find("DEVICE READY"), std::string::npos) << tmux.Capture();

  // Again, leaving with F10 as a terminal without Ctrl-End would.
  tmux.Send("u");
  ASSERT_TRUE(tmux.WaitFor("BBS terminal emulator")) << tmux.Capture();
  tmux.Send("b");
  ASSERT_TRUE(tmux.WaitFor("Type F5 to toggle hex-only output.")) << tmux.Capture();
  tmux.Send("F10");
  ASSERT_NO_FATAL_FAILURE(ExpectMenuIntact(tmux));
  QuitAndCheckTheTerminal(tmux);
}

TEST_F(BorrowedPortTest, PortThatRefusesItsSettingsEndsWithTheTerminalGivenBack) {
  // A damaged setup asks for 9 data bits, which no port takes: the program
  // ends, as it does for every refused setting, but gives the terminal
  // back before it says why.
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--echo"}, 2));
  TmuxSession tmux(Command());
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  tmux.Send("u");
  ASSERT_TRUE(tmux.WaitFor("BBS terminal emulator")) << tmux.Capture();
  tmux.Send("b");
  ASSERT_TRUE(tmux.WaitFor("EXIT=")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("SetCommState (in _setuart (in nt_sio.c)) returned failure"), std::string::npos) << screen;
  EXPECT_NE(screen.find("EXIT=1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("oNline"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(dir / "before"), ReadFile(dir / "after")) << "terminal modes given back";
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A firmware image of one block of n bytes at 0x1000, as FW.VLD.
void WriteImage(const fs::path& file, int n) {
  std::string image;
  Put32(image, 0x899F6770);
  const std::string type = "VNT IBS MASTER", revision = "05Mar21";
  image += type + std::string(20 - type.size(), '\0') + revision + std::string(20 - revision.size(), '\0');
  Put32(image, 0);
  Put32(image, 0x1000);
  Put32(image, static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) image.push_back(static_cast<char>(i * 7));
  std::ofstream(file, std::ios::binary) << image;
}

TEST_F(BorrowedPortTest, FirmwareDownloadShowsItsProgressWhileTheRecordsGoOut) {
  // 200 records at the line's pace: a few seconds of work without a key.
  WriteImage(dir / "FW.VLD", 1600);
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--loader", "--expect", (dir / "FW.VLD").string(), "--log",
                                       (dir / "loader.log").string()}));
  TmuxSession tmux(Command());
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  tmux.Send("u");
  ASSERT_TRUE(tmux.WaitFor("Download new firmware to master")) << tmux.Capture();
  tmux.Send("d");
  ASSERT_TRUE(tmux.WaitFor("Is switch in LOAD position?")) << tmux.Capture();
  tmux.Send("F W Enter");
  ASSERT_TRUE(tmux.WaitFor("Programming 00", true, 30000)) << tmux.Capture();
  const std::string screen = tmux.Capture();
  const std::string log = ReadFile(dir / "loader.log");
  EXPECT_NE(screen.find("Block 1:   1600 bytes at 001000"), std::string::npos) << screen;
  EXPECT_NE(log.find(" 001000 8\n"), std::string::npos) << "the first record went out\n" << log;
  EXPECT_EQ(log.find("\nC\n"), std::string::npos) << "seen while the records were still going out\n" << log;
  ASSERT_TRUE(tmux.WaitFor("VANT card programmed successfully.", true, 60000)) << tmux.Capture();
  tmux.Send("x");
  ASSERT_NO_FATAL_FAILURE(ExpectMenuIntact(tmux));
  QuitAndCheckTheTerminal(tmux);
}

// Trap Errors NO: no window and no wait, so the failure's own text must
// reach the bottom row at once and stay there, on the menu the command
// returned to, until the next key.
TEST_F(BorrowedPortTest, UntrappedDownloadFailuresStayOnTheBottomRowUntilAKey) {
  WriteImage(dir / "FW.VLD", 16);
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--loader", "--fault", "E@1=status:20", "--fault", "C=text:0000BEEF"}, 1,
                                      false));
  TmuxSession tmux(Command());
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  const char* const failures[] = {"Block erase failed.",
                                  "Download verification failed.  Try again or call factory"};
  for (const char* failure : failures) {
    SCOPED_TRACE(failure);
    tmux.Send("u");
    ASSERT_TRUE(tmux.WaitFor("Download new firmware to master")) << tmux.Capture();
    tmux.Send("d");
    ASSERT_TRUE(tmux.WaitFor("Is switch in LOAD position?")) << tmux.Capture();
    tmux.Send("F W Enter");
    ASSERT_TRUE(tmux.WaitFor("DOWNLOAD NEW FIRMWARE TO VANT", false, 30000)) << tmux.Capture();
    ASSERT_NO_FATAL_FAILURE(ExpectMenuIntact(tmux));
    std::string screen = tmux.Capture();
    EXPECT_NE(screen.find(failure), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Handle not valid"), std::string::npos) << screen;
    // It stays while nobody types.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(tmux.Capture().find(failure), std::string::npos) << tmux.Capture();
    tmux.Send("Right");
    EXPECT_TRUE(tmux.WaitFor(failure, false)) << tmux.Capture();
    tmux.Send("Escape");
  }
  QuitAndCheckTheTerminal(tmux);
}

TEST_F(BorrowedPortTest, UntrappedSendFailureStaysOnTheBottomRow) {
  // The module answers the identification, then leaves the writes
  // unanswered: the send fails on its first write.
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--fault-every", "2:1000", "--log", (dir / "requests.log").string()}, 1,
                                      false));
  TmuxSession tmux(Command());
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  tmux.Send("f");
  ASSERT_TRUE(tmux.WaitFor("Send memory to master")) << tmux.Capture();
  tmux.Send("s");
  ASSERT_TRUE(tmux.WaitFor("SEND OFFLINE TO VANT", true, 20000)) << "shown while it writes\n" << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("SEND OFFLINE TO VANT", false, 60000)) << tmux.Capture();
  ASSERT_NO_FATAL_FAILURE(ExpectMenuIntact(tmux));
  EXPECT_NE(tmux.Capture().find("Write reply timeout"), std::string::npos) << tmux.Capture();
  EXPECT_NE(ReadFile(dir / "requests.log").find("READ 8176 13"), std::string::npos);
  tmux.Send("Right");
  EXPECT_TRUE(tmux.WaitFor("Write reply timeout", false)) << tmux.Capture();
  tmux.Send("Escape");
  QuitAndCheckTheTerminal(tmux);
}

TEST_F(BorrowedPortTest, FirmwareDownloadProgramsTheLoaderAndComesBack) {
  // A plain image of two blocks, the second ending in a short record.
  std::string image;
  Put32(image, 0x899F6770);
  const std::string type = "VNT IBS MASTER", revision = "05Mar21";
  image += type + std::string(20 - type.size(), '\0') + revision + std::string(20 - revision.size(), '\0');
  Put32(image, 0);
  Put32(image, 0x1000);
  Put32(image, 16);
  for (int i = 0; i < 16; ++i) image.push_back(static_cast<char>(i));
  Put32(image, 0x3000);
  Put32(image, 5);
  image += "ABCDE";
  std::ofstream(dir / "FW.VLD", std::ios::binary) << image;

  ASSERT_NO_FATAL_FAILURE(StartDevice({"--loader", "--expect", (dir / "FW.VLD").string(), "--log",
                                       (dir / "loader.log").string()}));
  TmuxSession tmux(Command());
  ASSERT_TRUE(tmux.WaitFor("CONFIGURATION AND UTILITY SOFTWARE")) << tmux.Capture();
  tmux.Send("u");
  ASSERT_TRUE(tmux.WaitFor("Download new firmware to master")) << tmux.Capture();
  tmux.Send("d");
  ASSERT_TRUE(tmux.WaitFor("DOWNLOAD NEW FIRMWARE TO VANT")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("Is switch in LOAD position?")) << tmux.Capture();
  tmux.Send("F W Enter");
  ASSERT_TRUE(tmux.WaitFor("VANT card programmed successfully.", true, 30000)) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Change switch to NORMAL.  Type any key."), std::string::npos);
  tmux.Send("x");
  ASSERT_TRUE(tmux.WaitFor("DOWNLOAD NEW FIRMWARE TO VANT", false)) << tmux.Capture();
  ASSERT_NO_FATAL_FAILURE(ExpectMenuIntact(tmux));
  EXPECT_EQ(ReadFile(dir / "loader.log"),
            "N\nR\nK0\nE\nZ42 001000 8\nZ42 001008 8\nZ42 003000 5\nC\n");
  QuitAndCheckTheTerminal(tmux);
}

}  // namespace
