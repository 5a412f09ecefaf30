// The whole vantsw program in a real terminal, driven by command-line
// keystrokes as an engineer would script it: the offline jobs on files,
// and fetch and send against the module simulator on a pseudo-terminal.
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
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A configuration file built byte by byte: the version word 1001, then the
// 5520-byte record (layout count at 0, layout words from 2, option words at
// 514, 516, 518, map entries of five words from 520), all little-endian.
// Written out here rather than through the program's own serialiser, so
// that a fault there cannot hide in the expected bytes.
class VtmBytes {
 public:
  VtmBytes() : bytes_(2 + 5520, '\0') { Word(-2, 1001); }
  VtmBytes& Layout(const std::vector<uint16_t>& words) {
    Word(0, static_cast<uint16_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) Word(2 + 2 * static_cast<int>(i), words[i]);
    return *this;
  }
  VtmBytes& Options(uint16_t o1, uint16_t o2, uint16_t o3) {
    Word(514, o1);
    Word(516, o2);
    Word(518, o3);
    return *this;
  }
  // Entry n counted from 1.
  VtmBytes& Map(int n, uint16_t from, uint16_t to, uint16_t count, uint16_t mask, uint16_t rotate) {
    const int at = 520 + 10 * (n - 1);
    const uint16_t words[] = {from, to, count, mask, rotate};
    for (int i = 0; i < 5; ++i) Word(at + 2 * i, words[i]);
    return *this;
  }
  const std::string& Str() const { return bytes_; }

 private:
  // Offset within the record; the version word sits at -2.
  void Word(int offset, uint16_t value) {
    bytes_[2 + offset] = static_cast<char>(value & 0xFF);
    bytes_[3 + offset] = static_cast<char>(value >> 8);
  }
  std::string bytes_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/vant-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    sim.reset();  // before its folder goes
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs vantsw in the test folder with the given arguments (already quoted
  // for the shell) and waits for it to end; returns the screen afterwards.
  std::string RunVantsw(const std::string& arguments, const std::string& environment = "") {
    TmuxSession tmux("cd " + TmuxSession::Quote(dir) + " && env TERM=xterm-256color LC_ALL=C.UTF-8 " +
                     environment + " " + TmuxSession::Quote(VANTSW_BIN) + " " + arguments +
                     "; echo EXIT=$?; sleep 120");
    // Bounded: a question nobody expected leaves the program waiting, and
    // the screen then shows which.
    if (!tmux.WaitFor("EXIT=", true, 60000)) return "vantsw did not end:\n" + tmux.Capture();
    return tmux.Capture();
  }

  // Starts the simulator on a pseudo-terminal reached through dir/vant.tty,
  // preloaded with `vtm`, logging its requests to dir/requests.log, and
  // writes a setup file that points vantsw at it.
  void StartSimulator(const std::string& vtm, const std::vector<std::string>& more = {}) {
    WriteFile(dir / "SIM.VTM", vtm);
    tty = (dir / "vant.tty").string();
    std::vector<std::string> argv{VANTSIM_BIN, "--link", tty, "--vtm", (dir / "SIM.VTM").string(), "--log",
                                  (dir / "requests.log").string()};
    argv.insert(argv.end(), more.begin(), more.end());
    sim = std::make_unique<BackgroundProcess>(argv, (dir / "sim.out").string());
    ASSERT_TRUE(sim->Started());
    ASSERT_TRUE(WaitForPath(tty)) << ReadFile(dir / "sim.out");
    const std::string setup = "cd " + TmuxSession::Quote(dir) + " && VANT_SERIAL_PORTS=" +
                              TmuxSession::Quote(tty) + " " + TmuxSession::Quote(VANT_DEMO_SETUP_BIN) + " " +
                              TmuxSession::Quote(tty) + " >/dev/null";
    ASSERT_EQ(std::system(setup.c_str()), 0);
    ASSERT_EQ(fs::file_size(dir / "VANTSW.STP"), 150u);
  }
  std::string SimEnvironment() const { return "VANT_SERIAL_PORTS=" + TmuxSession::Quote(tty); }

  fs::path dir;
  std::string tty;
  std::unique_ptr<BackgroundProcess> sim;
};

TEST_F(ProgramTest, ReadOptimizeWriteFromTheCommandLine) {
  // Two runs that continue each other (given out of order) and two copies
  // of one run with complementary masks.
  const VtmBytes plant = VtmBytes()
                             .Layout({0x0102, 0x0233})
                             .Options(0x0011, 7, 13)
                             .Map(1, 12, 515, 3, 0, 0)
                             .Map(2, 100, 600, 4, 0x00FF, 2)
                             .Map(3, 10, 513, 2, 0, 0)
                             .Map(4, 100, 600, 4, 0xFF00, 2);
  const VtmBytes optimized = VtmBytes()
                                 .Layout({0x0102, 0x0233})
                                 .Options(0x0011, 7, 13)
                                 .Map(1, 10, 513, 5, 0, 0)
                                 .Map(2, 100, 600, 4, 0, 2);
  // In lower case on disk: the picker finds it all the same.
  WriteFile(dir / "plant.vtm", plant.Str());

  // No setup file: acknowledge "Can't locate setup file." (F10) and leave
  // the link form (Esc); then oFfline Read PLANT, Optimize (yes), Write
  // OPTIMAL, Quit.
  const std::string screen = RunVantsw("/F:/E frPLANT/R foy fwOPTIMAL/R q");
  ASSERT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(dir / "OPTIMAL.VTM"), optimized.Str());
  EXPECT_EQ(ReadFile(dir / "plant.vtm"), plant.Str()) << "the file read stays as it was";
}

// The module's configuration: 65 layout words (one block of 64 and one of
// 1) and a map of three entries.
VtmBytes ModuleConfiguration() {
  std::vector<uint16_t> layout;
  for (int i = 0; i < 65; ++i) layout.push_back(i % 3 ? 0x0102 : 0x0233);
  return VtmBytes()
      .Layout(layout)
      .Options(0x0005, 3, 13)
      .Map(1, 513, 101, 4, 0, 0)
      .Map(2, 120, 769, 4, 0x8000, 1)
      .Map(3, 530, 200, 1, 0, 15);
}

TEST_F(ProgramTest, FetchFromTheSimulatedModuleAndWriteTheFile) {
  const VtmBytes module = ModuleConfiguration();
  ASSERT_NO_FATAL_FAILURE(StartSimulator(module.Str()));

  // Connects from the setup file; oFfline Fetch, Write FETCHED, Quit.
  const std::string screen = RunVantsw("ff fwFETCHED/R q", SimEnvironment());
  ASSERT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(dir / "FETCHED.VTM"), module.Str());
  // Identification, then options, layout count, layout in blocks of at
  // most 64, and the map one entry at a time up to its ending entry.
  EXPECT_EQ(Lines(ReadFile(dir / "requests.log")),
            (std::vector<std::string>{"READ 8176 13", "READ 1795 3", "READ 1025 1", "READ 1026 64", "READ 1090 1",
                                      "READ 2049 5", "READ 2054 5", "READ 2059 5", "READ 2064 5"}));
}

// What the module serves for MINE sent and fetched back: options, count,
// layout blocks, the three entries, the ending entry and one all-zero entry
// after it; then the fetch reads it back.
// A gateway's fetch reads the layout in blocks of 43, which one reply line
// holds whatever the values.
std::vector<std::string> SendThenFetchRequests(bool gateway = false) {
  std::vector<std::string> layout_reads = {"READ 1026 64", "READ 1090 1"};
  if (gateway) layout_reads = {"READ 1026 43", "READ 1069 22"};
  return {"READ 8176 13", "WRITE 1795 3", "WRITE 1025 1", "WRITE 1026 64", "WRITE 1090 1", "WRITE 2049 5",
          "WRITE 2054 5", "WRITE 2059 5", "WRITE 2064 5", "WRITE 2069 5", "READ 8176 13", "READ 1795 3",
          "READ 1025 1",  layout_reads[0], layout_reads[1], "READ 2049 5", "READ 2054 5", "READ 2059 5",
          "READ 2064 5"};
}

TEST_F(ProgramTest, SendToTheSimulatedModuleAndFetchItBack) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator(VtmBytes().Options(0, 0, 13).Str()));
  const VtmBytes mine = ModuleConfiguration();
  WriteFile(dir / "MINE.VTM", mine.Str());

  // Read MINE, Send, Fetch, Write BACK, Quit.
  const std::string screen = RunVantsw("frMINE/R fs ff fwBACK/R q", SimEnvironment());
  ASSERT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(dir / "BACK.VTM"), mine.Str());
  EXPECT_EQ(Lines(ReadFile(dir / "requests.log")),
            SendThenFetchRequests());
}

TEST_F(ProgramTest, SendAndFetchThroughTheGateway) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator(VtmBytes().Options(0, 0, 13).Str(), {"--protocol", "gateway"}));
  // The demo setup made a Sy/Max link; connection type 3 (first word of
  // the record) makes it a gateway link on the same port.
  std::string setup = ReadFile(dir / "VANTSW.STP");
  setup[0] = 3;
  setup[1] = 0;
  WriteFile(dir / "VANTSW.STP", setup);
  const VtmBytes mine = ModuleConfiguration();
  WriteFile(dir / "MINE.VTM", mine.Str());

  const std::string screen = RunVantsw("frMINE/R fs ff fwBACK/R q", SimEnvironment());
  ASSERT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(dir / "BACK.VTM"), mine.Str());
  EXPECT_EQ(Lines(ReadFile(dir / "requests.log")),
            SendThenFetchRequests(true));
}

TEST_F(ProgramTest, OnlineOptionChangeIsWrittenToTheModule) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator(ModuleConfiguration().Str()));
  TmuxSession tmux("cd " + TmuxSession::Quote(dir) + " && env TERM=xterm-256color " + SimEnvironment() + " " +
                   TmuxSession::Quote(VANTSW_BIN) + "; echo EXIT=$?; sleep 120");
  ASSERT_TRUE(tmux.WaitFor("oNline")) << tmux.Capture();
  tmux.Send("n");
  ASSERT_TRUE(tmux.WaitFor("Print actual Interbus-S system layout")) << tmux.Capture();
  tmux.Send("Enter");  // Edit configuration
  ASSERT_TRUE(tmux.WaitFor("ONLINE")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("VANT IBS MASTER")) << "identified\n" << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("Disable outputs                             YES")) << tmux.Capture();

  tmux.Send("Space");  // Disable outputs: NO, written at the next idle moment
  ASSERT_TRUE(tmux.WaitFor("Disable outputs                             NO")) << tmux.Capture();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadFile(dir / "requests.log").find("WRITE 1795 3") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_NE(ReadFile(dir / "requests.log").find("WRITE 1795 3"), std::string::npos);

  // Leave, fetch the module's configuration offline and write it: the
  // option went to the module, and nothing was left unwritten (Quit does
  // not ask).
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("Use arrows or initial capital letter")) << tmux.Capture();
  tmux.Send("ff fwAFTER Enter q");
  ASSERT_TRUE(tmux.WaitFor("EXIT=", true, 30000)) << tmux.Capture();
  ASSERT_NE(tmux.Capture().find("EXIT=0"), std::string::npos) << tmux.Capture();
  const std::string after = ReadFile(dir / "AFTER.VTM");
  ASSERT_EQ(after.size(), 5522u);
  EXPECT_EQ(after[2 + 514], 0x04) << "option word 1 was 0x0005; Disable outputs is bit 0";
  EXPECT_EQ(after.substr(2 + 516), ModuleConfiguration().Str().substr(2 + 516)) << "the rest is unchanged";
}

}  // namespace
