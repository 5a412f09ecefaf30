// The command-line commands of the real vantsw program: fetch and send
// against the module simulator on a pseudo-terminal, export and import
// through files, and the exit statuses scripts rely on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "background_process.h"
#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/config/config_file.h"

namespace {

namespace fs = std::filesystem;
using vantsw::config::MapEntry;
using vantsw::config::ModuleConfig;

// Reads the whole file as bytes; a file that can't be opened gives an empty string, so a missing
// output reads as "".
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Wraps s in single quotes for sh, turning each embedded quote into '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A configuration whose seed lands in option2 and in the third field of map[2], so seeds 7 and 9
// give files that differ; the fetch test's "70 devices, 3 map entries" are this layoutCount and
// these three map entries.
ModuleConfig SampleConfig(std::uint16_t seed) {
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  cfg.option1 = 0x0011;
  cfg.option2 = seed;
  cfg.layoutCount = 70;  // two layout requests each way
  // The layout cycles through 0x0102, 0x0103 and 0x0104.
  for (int i = 0; i < 70; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x0102 + (i % 3));
  cfg.map[0] = MapEntry{10, 800, 4, 0, 0};
  cfg.map[1] = MapEntry{513, 20, 2, 0x8001, 3};
  cfg.map[2] = MapEntry{1, 769, seed, 0xFFFF, 15};
  return cfg;
}

struct Outcome {
  // Stays -1 when the shell did not exit normally.
  int status = -1;
  std::string out, err;
};

// Each test gets its own temporary folder, which is also the working directory of every vantsw
// run.
class ScriptCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vant-script-XXXXXX";
    // mkdtemp fills in the XXXXXX inside pattern itself, so pattern then holds the folder's name.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The simulator is released while its files in dir still exist.
    sim.reset();
    fs::remove_all(dir);
  }

  // Runs vantsw through sh in dir with tty as its only serial port ("/nonexistent" when no
  // simulator was started) and no input; arguments go in unquoted, as shell words.
  Outcome Vantsw(const std::string& arguments) {
    const std::string command = "cd " + Quote(dir) + " && VANT_SERIAL_PORTS=" + Quote(tty) + " " +
                                Quote(VANTSW_BIN) + " " + arguments + " >out.txt 2>err.txt </dev/null";
    Outcome run;
    const int raw = std::system(command.c_str());
    // A run ended by a signal gets status -1, which no test expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(dir / "out.txt");
    run.err = ReadFile(dir / "err.txt");
    return run;
  }

  // The simulator on a pseudo-terminal reached through dir/vant.tty,
  // preloaded with `cfg`, and a setup file for it with the given reply
  // timeout (wait steps of about 10 ms).
  void StartSimulator(const ModuleConfig& cfg, std::vector<std::string> extra = {}, uint16_t timeout = 500) {
    // The simulator loads SIM.VTM, and the fetch tests compare their output with it byte for byte.
    ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "SIM.VTM").string(), cfg).status,
              vantsw::config::FileStatus::kOk);
    tty = (dir / "vant.tty").string();
    std::vector<std::string> argv{VANTSIM_BIN, "--link", tty, "--vtm", (dir / "SIM.VTM").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    sim = std::make_unique<BackgroundProcess>(argv, (dir / "sim.out").string());
    ASSERT_TRUE(sim->Started());
    // The port list below is read only once tty exists; if it never does, the simulator's output
    // is printed.
    ASSERT_TRUE(WaitForPath(tty)) << ReadFile(dir / "sim.out");

    // The same variable vantsw gets in Vantsw, so this list is the one the program will see; it is
    // unset again so later code sees the usual list.
    setenv("VANT_SERIAL_PORTS", tty.c_str(), 1);
    const std::vector<std::string> ports = serial::EnumerateSerialPorts();
    unsetenv("VANT_SERIAL_PORTS");
    std::size_t index = 0;
    while (index < ports.size() && ports[index] != tty) ++index;
    // The setup stores the port as an index into that list, so tty must be in it.
    ASSERT_LT(index, ports.size());
    SetupRecord record = DefaultSetupRecord();
    record.connection_type = kConnSyMax;
    record.link_port = static_cast<uint16_t>(index);
    record.timeout = timeout;
    ASSERT_EQ(StoreSetupRecord((dir / "LINK.STP").string(), record), SetupStore::kOk);
  }

  fs::path dir;
  std::string tty = "/nonexistent";
  std::unique_ptr<BackgroundProcess> sim;
};

// A successful fetch exits 0, copies the module's file exactly and writes its messages only to
// stderr.
TEST_F(ScriptCommandTest, FetchWritesTheModulesConfiguration) {
  StartSimulator(SampleConfig(7));
  const Outcome run = Vantsw("--setup LINK.STP --fetch OUT.VTM");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "OUT.VTM"), ReadFile(dir / "SIM.VTM"));
  EXPECT_NE(run.err.find("module: VANT IBS MASTER"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("wrote OUT.VTM (70 devices, 3 map entries)"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// With --fast the simulator answers sooner; --send is given before --setup here, so the order of
// the options does not matter.
TEST_F(ScriptCommandTest, SendThenFetchGivesTheSentFile) {
  StartSimulator(SampleConfig(7), {"--fast"});
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "NEW.VTM").string(), SampleConfig(9)).status,
            vantsw::config::FileStatus::kOk);
  const Outcome send = Vantsw("--send NEW.VTM --setup LINK.STP");
  ASSERT_EQ(send.status, 0) << send.err;
  EXPECT_NE(send.err.find("sent"), std::string::npos) << send.err;
  const Outcome fetch = Vantsw("--setup LINK.STP --fetch BACK.VTM");
  ASSERT_EQ(fetch.status, 0) << fetch.err;
  EXPECT_EQ(ReadFile(dir / "BACK.VTM"), ReadFile(dir / "NEW.VTM"));
}

TEST_F(ScriptCommandTest, SendRefusesAnotherModuleUnlessForced) {
  // --description makes the simulator report another module, and --log records the requests it
  // served.
  StartSimulator(SampleConfig(7), {"--description", "OTHER MODULE", "--log", (dir / "requests.log").string()});
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "NEW.VTM").string(), SampleConfig(9)).status,
            vantsw::config::FileStatus::kOk);
  Outcome run = Vantsw("--setup LINK.STP --send NEW.VTM");
  // A refused send exits 1, and the log shows that no write reached the module.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vantsw: Connected module is not an VANT\n"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir / "requests.log").find("WRITE"), std::string::npos);

  // A module takes a frame equal to the last one it served for a repeat;
  // a read between the runs keeps this test about --force whatever
  // transaction numbers the runs start at.
  ASSERT_EQ(Vantsw("--setup LINK.STP --read 1").status, 0);
  run = Vantsw("--setup LINK.STP --send NEW.VTM --force");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Connected module is not an VANT; going on as --force asks"), std::string::npos) << run.err;
  EXPECT_NE(ReadFile(dir / "requests.log").find("WRITE 1795 3"), std::string::npos);
}

TEST_F(ScriptCommandTest, SilentModuleGivesStatusOneWithTheLinksText) {
  // --ignore 100000 keeps the module silent, and the setup's timeout of 100 makes vantsw give up
  // after about a second.
  StartSimulator(SampleConfig(7), {"--fast", "--ignore", "100000"}, 100);
  const Outcome run = Vantsw("--setup LINK.STP --fetch OUT.VTM");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vantsw: Read reply timeout"), std::string::npos) << run.err;
  // A failed fetch leaves no output file behind.
  EXPECT_FALSE(fs::exists(dir / "OUT.VTM"));
}

TEST_F(ScriptCommandTest, TheRememberedDeviceWinsOverItsPlaceInTheList) {
  StartSimulator(SampleConfig(7), {"--fast"});
  SetupRecord record;
  ASSERT_EQ(LoadSetupRecord((dir / "LINK.STP").string(), &record), SetupLoad::kOk);
  record.link_port = 39;  // the list has changed since the setup was saved
  // PATH.STP holds the tty path beside the stale index 39, and the fetch still reaches the
  // simulator through the path.
  ASSERT_EQ(StoreSetupRecord((dir / "PATH.STP").string(), record, SetupPaths{tty, ""}), SetupStore::kOk);
  Outcome run = Vantsw("--setup PATH.STP --fetch OUT.VTM");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "OUT.VTM"), ReadFile(dir / "SIM.VTM"));

  const std::string gone = (dir / "unplugged.tty").string();
  // Here the saved path names a device that does not exist, so the run fails with status 1 instead
  // of falling back to the index.
  ASSERT_EQ(StoreSetupRecord((dir / "GONE.STP").string(), record, SetupPaths{gone, ""}), SetupStore::kOk);
  run = Vantsw("--setup GONE.STP --fetch GONE.VTM");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("The saved link port " + gone + " is not present."), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "GONE.VTM"));
}

// No simulator runs here, so the serial port list holds only "/nonexistent".
TEST_F(ScriptCommandTest, SetupAndFileFailuresGiveStatusOne) {
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"--fetch OUT.VTM", "Can't locate setup file VANTSW.STP"},
      {"--send MISSING.VTM", "MISSING.VTM: Can't open file \"MISSING.VTM\" for read."},
      {"--export MISSING.VTM", "Can't open file \"MISSING.VTM\" for read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Vantsw(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

TEST_F(ScriptCommandTest, ExportImportAndTheirFaults) {
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "A.VTM").string(), SampleConfig(3)).status,
            vantsw::config::FileStatus::kOk);
  // Without a second file name, the export text goes to stdout.
  Outcome run = Vantsw("--export A.VTM");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("device  0x02        1  NONE    # Digital remote bus input 16 points"),
            std::string::npos);
  ASSERT_EQ(Vantsw("--export A.VTM a.txt").status, 0);
  EXPECT_EQ(ReadFile(dir / "a.txt"), run.out);
  run = Vantsw("--import a.txt B.VTM");
  ASSERT_EQ(run.status, 0) << run.err;
  // Export and then import give back the same bytes as the original file.
  EXPECT_EQ(ReadFile(dir / "B.VTM"), ReadFile(dir / "A.VTM"));

  std::ofstream(dir / "bad.txt") << "vant-configuration 1\ndevice 0x02 11 NONE\nend\n";
  run = Vantsw("--import bad.txt C.VTM");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vantsw: bad.txt: line 2: expected a width in words"), std::string::npos) << run.err;
  // A failed import writes no VTM file.
  EXPECT_FALSE(fs::exists(dir / "C.VTM"));
}

TEST_F(ScriptCommandTest, HelpVersionAndBadArguments) {
  Outcome run = Vantsw("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Exit status: 0 done; 1 a file, link or module error"), std::string::npos);
  EXPECT_EQ(run.err, "");
  run = Vantsw("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "vantsw 1.0.0\n");

  // Status 2 covers missing operands, two commands at once, --setup with no command or with
  // --export, a stray --verbose and a repeated --setup.
  for (const char* arguments : {"--fetch", "--fetch A.VTM B.VTM", "--send A.VTM --fetch B.VTM", "--setup",
                                "--setup X.STP", "--setup X.STP --export A.VTM", "--import a.txt",
                                "--export", "--fetch A.VTM --verbose", "--setup X --setup Y --send A.VTM"}) {
    SCOPED_TRACE(arguments);
    run = Vantsw(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Try 'vantsw --help'."), std::string::npos) << run.err;
  }
}

}  // namespace
