// The Utility menu's register viewer and statistics view in a real
// terminal against the module simulator: the menu entry, one real action,
// and back to the menu with the title screen whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "background_process.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

// The whole file is read as bytes; a file that cannot be opened yields an empty string, so Logged
// can poll a log that does not exist yet.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UtilityTest : public ::testing::Test {
 protected:
  // The order matters: the simulator must have created its tty before the demo setup runs against
  // it, and the setup must exit 0 before the program starts on the same port. The test then waits
  // for the main menu's "oNline" entry.
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    // mkdtemp replaces the XXXXXX in place, so the buffer itself then holds the new directory's
    // name.
    char pattern[] = "/tmp/vant-util-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    tty = (dir / "vant.tty").string();
    // Register 100 is preset to 4660 (0x1234), which the register viewer test expects on screen,
    // and every request the simulator answers goes to requests.log.
    sim = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{VANTSIM_BIN, "--link", tty, "--log", (dir / "requests.log").string(),
                                 "--set", "100=4660"},
        (dir / "sim.out").string());
    ASSERT_TRUE(sim->Started());
    // On a timeout the simulator's own output is printed to show why no tty appeared.
    ASSERT_TRUE(WaitForPath(tty)) << ReadAll(dir / "sim.out");
    const std::string setup = "cd " + TmuxSession::Quote(dir) + " && VANT_SERIAL_PORTS=" + TmuxSession::Quote(tty) +
                              " " + TmuxSession::Quote(VANT_DEMO_SETUP_BIN) + " " + TmuxSession::Quote(tty) +
                              " >/dev/null";
    ASSERT_EQ(std::system(setup.c_str()), 0);
    // After the program ends, the shell prints its exit status as EXIT=n and then sleeps, so the
    // pane stays open long enough for that status to be read.
    tmux = std::make_unique<TmuxSession>("cd " + TmuxSession::Quote(dir) + " && env TERM=xterm-256color " +
                                         "VANT_SERIAL_PORTS=" + TmuxSession::Quote(tty) + " " +
                                         TmuxSession::Quote(VANTSW_BIN) + "; echo EXIT=$?; sleep 120");
    ASSERT_TRUE(tmux->WaitFor("oNline")) << tmux->Capture();
  }
  void TearDown() override {
    // The terminal session goes first, then the simulator; the check on dir covers a skip that
    // happened before the directory was made.
    tmux.reset();
    sim.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The request log is polled every 30 ms for up to 10 s. The line must end at a newline, so
  // "WRITE 100 1" does not match a log line such as "WRITE 100 12".
  bool Logged(const std::string& line) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      if (ReadAll(dir / "requests.log").find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // Back on the menu with the title screen whole, then Quit.
  void BackToTheMenuAndQuit() {
    ASSERT_TRUE(tmux->WaitFor("Use arrows or initial capital letter to make menu selections")) << tmux->Capture();
    const std::string screen = tmux->Capture();
    EXPECT_NE(screen.find("Use F10 to clear error window (lower right screen corner)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("oNline          oFfline          Utility          Setup          Quit"),
              std::string::npos)
        << screen;
    // Escape comes first, then q, Quit's initial capital; the test passes only if the shell then
    // reports exit status 0.
    tmux->Send("Escape");
    tmux->Send("q");
    ASSERT_TRUE(tmux->WaitFor("EXIT=0", true, 20000)) << tmux->Capture();
  }

  fs::path dir;
  std::string tty;
  std::unique_ptr<BackgroundProcess> sim;
  std::unique_ptr<TmuxSession> tmux;
};

TEST_F(UtilityTest, ViewRegistersGoesToARegisterAndWritesIt) {
  tmux->Send("u");
  ASSERT_TRUE(tmux->WaitFor("View registers")) << tmux->Capture();
  tmux->Send("v");
  ASSERT_TRUE(tmux->WaitFor("REGSTR   HEX   UNSIGN  SIGNED         BINARY          STAT")) << tmux->Capture();
  ASSERT_TRUE(tmux->WaitFor("VANT IBS MASTER")) << "identified\n" << tmux->Capture();
  // REGSTR column, register 100 on the cursor row: its value 0x1234.
  tmux->Send("Left");
  tmux->Send("1 0 0 Enter");
  // 0x1234 is 4660 both unsigned and signed, because its top bit is clear.
  ASSERT_TRUE(tmux->WaitFor("4x100    1234    4660    4660  0001 0010 0011 0100")) << tmux->Capture();
  tmux->Send("Right");
  // Right goes back to HEX. The value 0xBEEF is 48879 unsigned and 48879 - 65536 = -16657 signed,
  // and the log must show one register written at 100.
  tmux->Send("b e e f Enter");
  ASSERT_TRUE(Logged("WRITE 100 1"));
  ASSERT_TRUE(tmux->WaitFor("  4x100  BEEF   48879  -16657  1011 1110 1110 1111")) << tmux->Capture();
  tmux->Send("F2");
  ASSERT_TRUE(tmux->WaitFor("REGISTER VIEWER HELP")) << tmux->Capture();
  tmux->Send("Space");
  // Space closes the help, so its title must no longer be found on the screen.
  ASSERT_TRUE(tmux->WaitFor("REGISTER VIEWER HELP", false)) << tmux->Capture();
  tmux->Send("Escape");
  // Escape leaves the viewer, so its column headings must no longer be found either.
  ASSERT_TRUE(tmux->WaitFor("REGSTR", false)) << tmux->Capture();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenuAndQuit());
}

TEST_F(UtilityTest, ViewStatisticsPagesAndZeroes) {
  tmux->Send("u");
  ASSERT_TRUE(tmux->WaitFor("view Statistics")) << tmux->Capture();
  tmux->Send("s");
  ASSERT_TRUE(tmux->WaitFor("'Sticky' Module Status")) << tmux->Capture();
  ASSERT_TRUE(tmux->WaitFor("ESC to exit.  1 of 17")) << tmux->Capture();
  tmux->Send("z");
  // Zeroing with z must reach the module as a write of nine registers starting at 1811.
  ASSERT_TRUE(Logged("WRITE 1811 9"));
  tmux->Send("PageDown");
  ASSERT_TRUE(tmux->WaitFor("Module   1 Error Counters")) << tmux->Capture();
  ASSERT_TRUE(tmux->WaitFor("ESC to exit.  2 of 17")) << tmux->Capture();
  tmux->Send("Escape");
  ASSERT_TRUE(tmux->WaitFor("'Sticky' Module Status", false)) << tmux->Capture();
  ASSERT_NO_FATAL_FAILURE(BackToTheMenuAndQuit());
}

}  // namespace
