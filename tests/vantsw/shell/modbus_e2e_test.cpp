// vantsw in a real terminal over each Modbus link type: fetch the
// simulator's configuration, write it to a file and send it back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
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

// Returns the file's bytes unchanged; a file that does not exist yet reads as an empty string,
// which lets WaitForFirstLine poll before the simulator has written anything.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line the simulator printed: its device path or host:port.
std::string WaitForFirstLine(const fs::path& out) {
  // Polls up to 1000 times, 10 ms apart, so about ten seconds; only a full line ending in a
  // newline counts, and an empty result tells the caller that the simulator never announced
  // itself.
  for (int i = 0; i < 1000; ++i) {
    const std::string text = ReadFile(out);
    if (const size_t nl = text.find('\n'); nl != std::string::npos) return text.substr(0, nl);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

// Run once per link protocol name that the simulator takes with --protocol.
class ModbusProgramTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/vant-mb-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The simulator stops before the folder holding its log and output goes.
    sim.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<BackgroundProcess> sim;
};

TEST_P(ModbusProgramTest, FetchWriteAndSendOverTheLink) {
  const std::string protocol = GetParam();
  const std::string tty = (dir / "vant.tty").string();
  std::vector<std::string> args = {VANTSIM_BIN, "--protocol", protocol, "--log", (dir / "requests.log").string()};
  // Serial protocols get a pseudo-terminal path; for TCP the simulator picks its own address and
  // prints it as host:port.
  if (protocol != "tcp") {
    args.push_back("--link");
    args.push_back(tty);
  }
  sim = std::make_unique<BackgroundProcess>(args, (dir / "sim.out").string());
  ASSERT_TRUE(sim->Started());
  const std::string where = WaitForFirstLine(dir / "sim.out");
  ASSERT_FALSE(where.empty()) << ReadFile(dir / "sim.out");

  // The port list vantsw will see holds the simulator's device (a serial
  // link needs its index; a TCP link only needs the list not to be empty).
  const std::string ports = "VANT_SERIAL_PORTS=" + tty;
  // Set in this process only for the enumeration, so that the list matches the one vantsw builds
  // from the same variable passed in its tmux command line; unset again so later tests do not see
  // it.
  setenv("VANT_SERIAL_PORTS", tty.c_str(), 1);
  const std::vector<std::string> list = serial::EnumerateSerialPorts();
  unsetenv("VANT_SERIAL_PORTS");
  // The setup record stores a serial link as this position in the list, not as a path.
  size_t index = 0;
  while (index < list.size() && list[index] != tty) ++index;
  ASSERT_LT(index, list.size());

  SetupRecord r = DefaultSetupRecord();
  r.route[0] = 1;
  r.route[1] = 1;
  if (protocol == "tcp") {
    r.connection_type = kConnModbusTcp;
    const size_t colon = where.rfind(':');
    std::strncpy(r.host, where.substr(0, colon).c_str(), sizeof r.host - 1);
    r.tcp_port = static_cast<uint16_t>(std::stoi(where.substr(colon + 1)));
  } else {
    // Any protocol other than "rtu" and "tcp" is taken as ASCII.
    r.connection_type = protocol == "rtu" ? kConnModbusRtu : kConnModbusAscii;
    r.link_port = static_cast<uint16_t>(index);
  }
  ASSERT_EQ(StoreSetupRecord((dir / "VANTSW.STP").string(), r), SetupStore::kOk);

  // oFfline Fetch, Write FETCHED, Send, Quit.
  TmuxSession tmux("cd " + TmuxSession::Quote(dir) + " && env TERM=xterm-256color LC_ALL=C.UTF-8 " + ports + " " +
                   TmuxSession::Quote(VANTSW_BIN) + " 'ff fwFETCHED/R fs q'; echo EXIT=$?; sleep 120");
  // Up to 60 s for the shell to print EXIT= after vantsw ends; the trailing sleep keeps the pane
  // open so it can still be captured.
  ASSERT_TRUE(tmux.WaitFor("EXIT=", true, 60000)) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  // 2 bytes of version word plus the 5520-byte record.
  EXPECT_EQ(fs::file_size(dir / "FETCHED.VTM"), 5522u);
  const std::string log = ReadFile(dir / "requests.log");
  // Each string must appear as consecutive log lines: the fetch reads identification, options and
  // layout count in that order, and the send writes options before the count.
  for (const char* line : {"READ 8176 13\nREAD 1795 3\nREAD 1025 1\n", "WRITE 1795 3\nWRITE 1025 1\n"})
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Links, ModbusProgramTest, ::testing::Values("rtu", "ascii", "tcp"));

// vantsw --send against a Modbus TCP server whose write replies do not
// prove the write: the send fails with the reply's text, never "sent".
TEST(ModbusSendTest, WriteRepliesThatProveNothingFailTheSend) {
  char pattern[] = "/tmp/vant-mb-send-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const struct {
    const char* fault;
    const char* text;
  } cases[] = {
      {"--mb-cut-exception", "Modbus error reply without its code"},
      {"--mb-echo-register", "Write reply register "},
      {"--mb-echo-count", "Write reply count "},
      {"--mb-echo-function", "Reply opcode doesn't match query"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // A fresh simulator per fault, stopped when the loop body ends.
    BackgroundProcess sim({VANTSIM_BIN, "--protocol", "tcp", c.fault, "100000"}, (dir / "sim.out").string());
    ASSERT_TRUE(sim.Started());
    const std::string where = WaitForFirstLine(dir / "sim.out");
    ASSERT_FALSE(where.empty()) << ReadFile(dir / "sim.out");
    SetupRecord r = DefaultSetupRecord();
    r.connection_type = kConnModbusTcp;
    r.route[0] = 1;
    r.route[1] = 1;
    const size_t colon = where.rfind(':');
    std::strncpy(r.host, where.substr(0, colon).c_str(), sizeof r.host - 1);
    r.tcp_port = static_cast<uint16_t>(std::stoi(where.substr(colon + 1)));
    ASSERT_EQ(StoreSetupRecord((dir / "TCP.STP").string(), r), SetupStore::kOk);

    const std::string run = "cd '" + dir.string() + "' && VANT_SERIAL_PORTS=/nonexistent '" + VANTSW_BIN +
                            "' --setup TCP.STP ";
    // The fetch must succeed, which both shows that the fault leaves reads alone and provides the
    // file the send uses.
    ASSERT_EQ(std::system((run + "--fetch HELD.VTM >fetch.txt 2>&1").c_str()), 0) << ReadFile(dir / "fetch.txt");
    const int status = std::system((run + "--send HELD.VTM >send.txt 2>&1").c_str());
    const std::string said = ReadFile(dir / "send.txt");
    // std::system returns a wait status, so the exit code is unpacked before comparing it with 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find(c.text), std::string::npos) << said;
    // The failure must not be followed or preceded by a report of success.
    EXPECT_EQ(said.find("sent\n"), std::string::npos) << said;
  }
  fs::remove_all(dir);
}

}  // namespace
