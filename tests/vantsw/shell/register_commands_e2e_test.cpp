// --read, --write and --verify of the real vantsw program against the
// module simulator on every link type: the lines printed, the requests the
// simulator logged (how reads and writes were split), and the exit statuses
// scripts rely on.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "background_process.h"
#include "script_run.h"
#include "vantsw/config/config_file.h"

namespace {

using namespace script_run;
using vantsw::config::MapEntry;
using vantsw::config::ModuleConfig;

// Pairs the simulator's protocol name with the connection type written into LINK.STP.
struct LinkKind {
  const char* protocol;  // vantsim's name
  uint16_t connection_type;
};

// Each test gets its own temporary directory, which holds the simulator's output and request log,
// LINK.STP and any tty. tty stays "/nonexistent" for TCP, where no serial port is used.
class RegisterCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created directory's name
    // afterwards.
    char pattern[] = "/tmp/vant-regs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The simulator object is released before the directory holding its files is removed.
    sim.reset();
    fs::remove_all(dir);
  }

  // The simulator for the link kind and LINK.STP for it. Serial replies
  // take their line time, as a module's do: a peer that answers within the
  // silence that ends the frame before would be no module at all.
  void StartSimulator(const LinkKind& kind, std::vector<std::string> extra = {}, uint16_t timeout = 300) {
    // The simulator appends each request it serves to requests.log; the tests compare that log to
    // see how commands were split.
    std::vector<std::string> argv{VANTSIM_BIN, "--protocol", kind.protocol, "--log", (dir / "requests.log").string()};
    // Serial links get a tty path inside the test directory that the simulator creates. For TCP,
    // the simulator's first output line is the address that LINK.STP must name.
    if (kind.connection_type != kConnModbusTcp) {
      tty = (dir / "vant.tty").string();
      argv.insert(argv.end(), {"--link", tty});
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    sim = std::make_unique<BackgroundProcess>(argv, (dir / "sim.out").string());
    ASSERT_TRUE(sim->Started());
    // Waiting for a first line means the simulator is up before any path or address is used. An
    // empty result fails the test and prints the simulator's output.
    const std::string where = WaitForFirstLine(dir / "sim.out");
    ASSERT_FALSE(where.empty()) << ReadFile(dir / "sim.out");
    if (kind.connection_type != kConnModbusTcp) {
      ASSERT_TRUE(WaitForPath(tty));
    }
    // The link record names the address for TCP or the tty otherwise. Timeout defaults to 300, and
    // the no-reply tests pass 30 so a missed answer costs little time.
    ASSERT_EQ(StoreSetupRecord((dir / "LINK.STP").string(),
                               LinkRecord(kind.connection_type, kind.connection_type == kConnModbusTcp ? where : tty,
                                          timeout)),
              SetupStore::kOk);
  }

  // Every run names LINK.STP, so vantsw talks to this test's simulator over this test's tty.
  Outcome Run(const std::string& arguments) { return Vantsw(dir, tty, "--setup LINK.STP " + arguments); }
  std::string Log() { return ReadFile(dir / "requests.log"); }

  fs::path dir;
  std::string tty = "/nonexistent";
  std::unique_ptr<BackgroundProcess> sim;
};

// Joins n consecutive numbers with commas, e.g. Values(3, 1) gives "1,2,3", the argument form of
// --write.
std::string Values(int n, int from) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(from + i);
  return s;
}

// Builds the expected --read output: Lines(1000, 2, 1) gives "1000 1\n1001 2\n".
std::string Lines(int first, int n, int from) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(first + i) + " " + std::to_string(from + i) + "\n";
  return s;
}

struct LinkCase {
  LinkKind kind;
  const char* long_write_log;  // how 130 values from 1000 went out
  const char* long_read_log;   // how 130 registers from 1000 were read
  // Whether the link supports reading or writing 3x registers. Where it does not, the command must
  // end with status 2.
  bool input_read, input_write;
};

// Makes gtest messages name each parameter by its protocol.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.kind.protocol; }

class EveryLinkTest : public RegisterCommandTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(EveryLinkTest, ReadWriteAndInputRegisters) {
  const LinkCase& c = GetParam();
  // Seeds holding registers 100..102 and input registers 5..6 before any command runs.
  StartSimulator(c.kind, {"--set", "100=4660,65535,7", "--set-input", "5=55,56"});

  Outcome run = Run("--read 100:3");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "100 4660\n101 65535\n102 7\n");
  // --hex prints four uppercase hex digits after 0x.
  run = Run("--read 101 --hex");
  EXPECT_EQ(run.out, "101 0xFFFF\n");

  // A successful write prints nothing. -1 and -32768 go out as two's complement and read back as
  // 65535 and 32768.
  run = Run("--write 200=1,-1,0x10,-32768");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Run("--read 200:4").out, "200 1\n201 65535\n202 16\n203 32768\n");

  // Longer than any link's request: split, and read back whole.
  run = Run("--write 1000=" + Values(130, 1));
  ASSERT_EQ(run.status, 0) << run.err;
  run = Run("--read 1000:130");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Lines(1000, 130, 1));
  // The log also holds the earlier requests, so only the expected fragment is looked for.
  EXPECT_TRUE(Contains(Log(), c.long_write_log)) << Log();
  EXPECT_TRUE(Contains(Log(), c.long_read_log)) << Log();

  run = Run("--read 3x5:2");
  // Status 2 here is the same status as a bad argument: the command is refused before anything is
  // sent.
  EXPECT_EQ(run.status, c.input_read ? 0 : 2) << run.err;
  EXPECT_EQ(run.out, c.input_read ? "5 55\n6 56\n" : "");
  if (!c.input_read) {
    EXPECT_TRUE(Contains(run.err, "cannot read input (3x) registers")) << run.err;
  }
  run = Run("--write 3x9=0xABCD");
  EXPECT_EQ(run.status, c.input_write ? 0 : 2) << run.err;
  if (c.input_write) EXPECT_EQ(Run("--read 3x9 --hex").out, "9 0xABCD\n");
  else EXPECT_FALSE(Contains(Log(), "WRITEIN"));
}

// 130 values from 1000 split as follows: Sy/Max takes 128 then 2 both ways, the gateway writes 88
// then 42 and reads 43 at a time, and the Modbus links write 123 then 7 and read 125 then 5. Only
// the Modbus links accept 3x writes, and the gateway has no 3x reads.
INSTANTIATE_TEST_SUITE_P(
    Links, EveryLinkTest,
    ::testing::Values(
        LinkCase{{"symax", kConnSyMax}, "WRITE 1000 128\nWRITE 1128 2\n", "READ 1000 128\nREAD 1128 2\n", true, false},
        // A gateway command line holds 88 of these values, a reply line 43.
        LinkCase{{"gateway", kConnGateway}, "WRITE 1000 88\nWRITE 1088 42\n",
                 "READ 1000 43\nREAD 1043 43\nREAD 1086 43\nREAD 1129 1\n", false, false},
        LinkCase{{"rtu", kConnModbusRtu}, "WRITE 1000 123\nWRITE 1123 7\n", "READ 1000 125\nREAD 1125 5\n", true, true},
        LinkCase{{"ascii", kConnModbusAscii}, "WRITE 1000 123\nWRITE 1123 7\n", "READ 1000 125\nREAD 1125 5\n", true,
                 true},
        LinkCase{{"tcp", kConnModbusTcp}, "WRITE 1000 123\nWRITE 1123 7\n", "READ 1000 125\nREAD 1125 5\n", true,
                 true}),
    [](const auto& info) { return std::string(info.param.kind.protocol); });

TEST_F(RegisterCommandTest, TheSameCommandAgainIsServedAgain) {
  // A Sy/Max module does not serve a frame equal to the last one again; a
  // new run must not look like a repeat of the run before, nor take its
  // late reply.
  StartSimulator({"symax", kConnSyMax}, {"--set", "100=7"});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Outcome run = Run("--read 100");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "100 7\n");
  }
  for (const char* v : {"1", "2"}) {
    ASSERT_EQ(Run(std::string("--write 100=") + v).status, 0);
    EXPECT_EQ(Run("--read 100").out, std::string("100 ") + v + "\n");
  }
  // Every request appears exactly once and in order, so no repeated command was dropped or
  // answered with an older reply.
  EXPECT_EQ(Log(), "READ 100 1\nREAD 100 1\nREAD 100 1\nWRITE 100 1\nREAD 100 1\nWRITE 100 1\nREAD 100 1\n");
}

TEST_F(RegisterCommandTest, LinkAndModuleErrorsGiveStatusOne) {
  // --mb-exception 2 makes the simulator answer with that Modbus exception, which vantsw must
  // report with status 1 and nothing on stdout.
  StartSimulator({"rtu", kConnModbusRtu}, {"--mb-exception", "2"});
  Outcome run = Run("--read 100");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Contains(run.err, "vantsw: Modbus error reply 2 ILLEGAL DATA ADDRESS")) << run.err;
  run = Run("--write 100=1,2");
  EXPECT_EQ(run.status, 1);
  // Nothing in the first request was confirmed, so the whole range 100 to 101 is reported as
  // uncertain.
  EXPECT_TRUE(Contains(run.err, "the write stopped at register 100: 100 to 101 may or may not have been")) << run.err;
  EXPECT_EQ(Vantsw(dir, tty, "--read 100").status, 1);  // no VANTSW.STP here
}

TEST_F(RegisterCommandTest, AWriteCutShortSaysWhatWasWritten) {
  // The simulator refuses registers past 16384: the second request fails.
  StartSimulator({"tcp", kConnModbusTcp});
  const Outcome run = Run("--write 16262=" + Values(130, 1));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "the write stopped at register 16385: 16262 to 16384 were written, 16385 to 16391 "
                                "may or may not have been"))
      << run.err;
  // Register 16384 holds the 123rd value, and Values starts at 1, which shows the first request
  // really landed.
  EXPECT_EQ(Run("--read 16384").out, "16384 123\n");
}

TEST_F(RegisterCommandTest, RoundsCarryTheirTimeAndAFailedRoundDoesNotEndTheWatch) {
  // The first request gets no answer; the rounds after it do.
  StartSimulator({"rtu", kConnModbusRtu}, {"--set", "100=4660", "--ignore", "1"}, 30);
  const Outcome run = Run("--read 100:2 --interval 0.2 --count 3");
  // One failed round makes the status 1, but the watch still runs all three rounds.
  EXPECT_EQ(run.status, 1);  // one round failed
  // Group 1 is the whole stamp. Register 101 was never set, so it reads 0 while 100 reads 4660.
  const std::regex line(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:(\d\d)\.(\d{3})\+00:00) (10[01]) (4660|0)\n)");
  std::vector<std::string> stamps;
  std::string rest = run.out;
  std::smatch m;
  // match_continuous anchors each match at the start of rest, so stray text stops the loop and is
  // left in rest for the check below.
  while (std::regex_search(rest, m, line, std::regex_constants::match_continuous)) {
    stamps.push_back(m[1]);
    rest = m.suffix();
  }
  EXPECT_EQ(rest, "") << run.out;
  ASSERT_EQ(stamps.size(), 4u) << run.out;  // rounds 2 and 3, two registers each
  EXPECT_EQ(stamps[0], stamps[1]);  // one time for all lines of a round
  // The stamps have a fixed width and the same offset, so comparing them as strings orders them in
  // time; rounds 0.2 s apart must differ.
  EXPECT_LT(stamps[1], stamps[2]);
  EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(vantsw: \d{4}-\d\d-\d\dT[0-9:.]+\+00:00 No reply)"))) << run.err;
  // Only two requests are logged for three rounds: the failed round was not retried.
  EXPECT_EQ(Log(), "READ 100 2\nREAD 100 2\n");  // the ignored request is not logged, nor repeated
}

TEST_F(RegisterCommandTest, CtrlCEndsAWatchAndGivesThePortBack) {
  StartSimulator({"symax", kConnSyMax}, {"--set", "100=7"});
  const std::string out = (dir / "watch.txt").string();
  // exec makes the shell become vantsw, so the pid that is signalled is vantsw itself. stdout goes
  // to a file so the rounds can be counted.
  const std::string command = "cd " + Quote(dir) + " && exec env VANT_SERIAL_PORTS=" + Quote(tty) + " " +
                              Quote(VANTSW_BIN) + " --setup LINK.STP --read 100 --interval 0.05 >" + Quote(out) +
                              " 2>/dev/null";
  pid_t pid = 0;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  auto rounds = [&] {
    const std::string text = ReadFile(out);
    return std::count(text.begin(), text.end(), '\n');
  };
  // Waits up to 3000 × 10 ms for two lines, meaning at least two rounds have printed.
  for (int i = 0; i < 3000 && rounds() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // SIGINT is the signal a terminal's Ctrl-C sends.
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A normal exit with 0 shows that vantsw caught SIGINT and ended the watch itself instead of
  // being killed by the signal.
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = ReadFile(out);
  EXPECT_TRUE(Contains(text, " 100 7\n")) << text;
  // The port was given back: the next command can take it at once.
  EXPECT_EQ(Run("--read 100").out, "100 7\n");
}

// A configuration with three layout words and two map entries, written to .VTM files and loaded
// into the simulator as the module's contents.
ModuleConfig SampleConfig() {
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  cfg.option1 = 0x0011;
  cfg.layoutCount = 3;
  cfg.layout[0] = 0x0102;
  cfg.layout[1] = 0x0101;
  cfg.layout[2] = 0x0233;
  cfg.map[0] = MapEntry{10, 800, 4, 0, 0};
  cfg.map[1] = MapEntry{513, 20, 2, 0x8001, 3};
  return cfg;
}

TEST_F(RegisterCommandTest, VerifyComparesTheModuleWithTheFile) {
  ModuleConfig held = SampleConfig();
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "HELD.VTM").string(), held).status, vantsw::config::FileStatus::kOk);
  // --vtm loads the file as the module's state, so verifying against the same file must give
  // status 0 and no output.
  StartSimulator({"symax", kConnSyMax}, {"--vtm", (dir / "HELD.VTM").string()});

  Outcome run = Run("--verify HELD.VTM");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  // What a send does not write is no difference: a layout word past the
  // count, map entries past the one that ends the map.
  ModuleConfig spare = held;
  spare.layout[5] = 0x0102;
  spare.map[3] = MapEntry{1, 2, 3, 0, 0};
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "SPARE.VTM").string(), spare).status,
            vantsw::config::FileStatus::kOk);
  EXPECT_EQ(Run("--verify SPARE.VTM").status, 0);

  ModuleConfig other = held;
  // One changed count in a written map entry is a real difference.
  other.map[1].count = 3;
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "OTHER.VTM").string(), other).status,
            vantsw::config::FileStatus::kOk);
  run = Run("--verify OTHER.VTM");
  // Status 3 marks a difference, apart from 1 for link or file failures and 2 for bad arguments.
  // The expected diff names the file with --- and the module with +++, and \1 makes both hunk
  // headers start on the same line with five lines.
  EXPECT_EQ(run.status, 3) << run.err;
  // Only the changed entry, with its context: three lines before, the
  // text's last line after.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("--- OTHER.VTM\n\\+\\+\\+ module\n@@ -(\\d+),5 \\+\\1,5 @@\n"
                                                   "( .*\n){3}-map +513 +20 +3 .*\n\\+map +513 +20 +2 .*\n end\n")))
      << run.out;
  EXPECT_TRUE(Contains(run.err, "the module differs from OTHER.VTM")) << run.err;

  run = Run("--verify MISSING.VTM");
  // A file that cannot be opened counts with the link errors, status 1, not as a difference.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "MISSING.VTM: Can't open file")) << run.err;
}

TEST_F(RegisterCommandTest, VerifyOfASilentModuleIsALinkError) {
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "A.VTM").string(), SampleConfig()).status,
            vantsw::config::FileStatus::kOk);
  // Ignoring 100000 requests keeps the module silent for the whole run.
  StartSimulator({"rtu", kConnModbusRtu}, {"--ignore", "100000"}, 30);
  const Outcome run = Run("--verify A.VTM");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // A silent module gives status 1 and no diff, so it is never taken for a module that differs.
  EXPECT_TRUE(Contains(run.err, "vantsw: No reply")) << run.err;
}

TEST_F(RegisterCommandTest, BadArgumentsSendNothing) {
  // A gateway link is used so the 3x cases hit its link-specific refusal. Each case must give
  // status 2, empty stdout and its message on stderr.
  StartSimulator({"gateway", kConnGateway});
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"--read", "--read takes one REG[:COUNT]"},
      {"--read 100 200", "--read takes one REG[:COUNT]"},
      {"--read 0", "bad register \"0\""},
      {"--read 100:0", "bad count in \"100:0\""},
      {"--read 65000:600", "runs past register 65536"},
      {"--read 100 --count 3", "--count goes with --interval"},
      {"--read 100 --interval 0", "bad interval \"0\""},
      {"--read 100 --interval 1 --count 0", "bad count of rounds \"0\""},
      {"--read 100 --interval", "--interval needs a value"},
      {"--read 100 --hex --hex", "--hex given twice"},
      {"--read 3x5", "cannot read input (3x) registers: a gateway has no such request"},
      {"--write 3x5=1", "cannot write input (3x) registers"},
      {"--write 100=", "no values in \"100=\""},
      {"--write 100", "is not REG=V[,V...]"},
      {"--write 100=70000", "bad value \"70000\""},
      {"--write 100=-32769", "bad value \"-32769\""},
      {"--write 100=1,2,0x10000", "bad value \"0x10000\""},
      {"--write 100=1 --hex", "--hex does not go with --write"},
      {"--write 100=1 --read 100", "--write and --read cannot be combined"},
      {"--force --read 100", "--force does not go with --read"},
      {"--interval 1 --fetch A.VTM", "--interval does not go with --fetch"},
      {"--verify", "--verify takes one configuration file"},
      {"--verify A.VTM B.VTM", "--verify takes one configuration file"},
      {"--hex", "--setup goes with a command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
  }
  // An empty log after every case shows that no bad command sent a request.
  EXPECT_EQ(Log(), "");
}

}  // namespace
