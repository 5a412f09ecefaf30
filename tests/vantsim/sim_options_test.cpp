// The command line.

#include <gtest/gtest.h>

#include "vantsim/sim_options.h"

namespace vantsim {
namespace {

// Puts a program name in front of the arguments. The char pointers point into args' own strings,
// which live until the function returns, for the length of the ParseOptions call.
bool Parse(std::vector<std::string> args, SimOptions* o, std::string* error = nullptr) {
  args.insert(args.begin(), "vantsim");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(SimOptions, ReadmeCommandLine) {
  SimOptions o;
  ASSERT_TRUE(Parse({"--link", "/tmp/vant.pty", "--vtm", "DEMO.VTM", "--log", "requests.log",
                     "--check=crc", "--baud", "19200", "--parity", "none", "--actual",
                     "0x0102,257", "--set", "1810=3", "--set-input", "5=1,2,3",
                     "--port-number", "1", "--busy", "2", "--split", "5:3", "--instant"},
                    &o));
  EXPECT_EQ(o.link, "/tmp/vant.pty");
  EXPECT_EQ(o.vtm, "DEMO.VTM");
  EXPECT_EQ(o.log, "requests.log");
  EXPECT_EQ(o.check, symax::CheckMode::Crc);
  EXPECT_EQ(o.pacing.baud, 19200);
  // 10 bits per character for "--parity none", so pacing follows the chosen parity as well as the
  // rate.
  EXPECT_EQ(o.pacing.bits_per_char, 10);
  EXPECT_EQ(o.actual, (std::vector<std::uint16_t>{0x0102, 257}));
  ASSERT_EQ(o.holding_presets.size(), 1u);
  EXPECT_EQ(o.holding_presets[0].first, 1810);
  ASSERT_EQ(o.input_presets.size(), 1u);
  EXPECT_EQ(o.input_presets[0].second.size(), 3u);
  EXPECT_EQ(o.port_number, 1);
  EXPECT_EQ(o.faults.busy, 2);
  EXPECT_EQ(o.pacing.split_bytes, 5);
  // "--split 5:3" means 5 bytes and a gap of 3, stored in microseconds as 3000.
  EXPECT_EQ(o.pacing.split_gap_us, 3000);
  EXPECT_TRUE(o.pacing.fast);

  // By default the replies take the line time of the rate the master set.
  SimOptions d;
  ASSERT_TRUE(Parse({"--split", "7"}, &d));
  EXPECT_EQ(d.pacing.baud, 0);
  EXPECT_FALSE(d.pacing.fast);
  // "--split 7" without a gap gets the default gap of 20000 µs.
  EXPECT_EQ(d.pacing.split_gap_us, 20000);
}

TEST(SimOptions, ModbusServerAndFaults) {
  SimOptions o;
  // Each fault option sets its own field, and "--mb-reset=5" checks the '=' form among the
  // space-separated ones.
  ASSERT_TRUE(Parse({"--protocol", "tcp", "--tcp-host", "::1", "--tcp-port", "5020", "--address", "7",
                     "--mb-exception", "11", "--mb-other-address", "1", "--mb-bad-check", "2", "--mb-lower-case",
                     "--mb-stale", "3", "--mb-close", "4", "--mb-reset=5", "--mb-echo-register", "6",
                     "--mb-echo-count", "7", "--mb-echo-function", "8", "--mb-cut-exception", "9"},
                    &o));
  EXPECT_EQ(o.protocol, "tcp");
  EXPECT_EQ(o.modbus.tcp_host, "::1");
  EXPECT_EQ(o.modbus.tcp_port, 5020);
  EXPECT_EQ(o.modbus.address, 7);
  EXPECT_EQ(o.modbus.exception, 11);
  EXPECT_EQ(o.modbus.other_address, 1);
  EXPECT_EQ(o.modbus.bad_check, 2);
  EXPECT_TRUE(o.modbus.lower_case);
  EXPECT_EQ(o.modbus.stale, 3);
  EXPECT_EQ(o.modbus.close, 4);
  EXPECT_EQ(o.modbus.reset, 5);
  EXPECT_EQ(o.modbus.echo_register, 6);
  EXPECT_EQ(o.modbus.echo_count, 7);
  EXPECT_EQ(o.modbus.echo_function, 8);
  EXPECT_EQ(o.modbus.cut_exception, 9);
}

TEST(SimOptions, PeriodicFaults) {
  SimOptions o;
  std::string error;
  // "every:burst" form: a fault every 1000 frames, 40 frames long.
  ASSERT_TRUE(Parse({"--fault-every", "1000:40"}, &o, &error)) << error;
  EXPECT_EQ(o.faults.every, 1000);
  EXPECT_EQ(o.faults.burst, 40);
  ASSERT_TRUE(Parse({"--fault-every", "7"}, &o, &error)) << error;
  // Without a colon the burst is 1.
  EXPECT_EQ(o.faults.burst, 1);
}

TEST(SimOptions, RefusesBadArguments) {
  // Values out of range or malformed: address 0, a two-value preset at 16384 that would reach
  // 16385, 70000 above 16 bits, an empty list item, a 21-character description, a missing value, a
  // zero count or gap, and a non-numeric gap.
  const std::vector<std::vector<std::string>> bad = {
      {"--protocol", "modbus"}, {"--check", "lrc"},     {"--baud", "0"},
      {"--set", "0=1"},         {"--set", "16384=1,2"}, {"--set", "5=70000"},
      {"--actual", "1,,2"},     {"--link"},             {"--description", "123456789012345678901"},
      {"--frobnicate"},         {"--address", "256"},   {"--tcp-port", "65536"},
      {"--mb-exception", "0"},  {"--mb-close"},         {"--split", "0"},
      {"--split", "5:x"},       {"--fault-every", "0"}, {"--fault-every", "10:0"},
  };
  for (const auto& args : bad) {
    SimOptions o;
    std::string error;
    // Each case must fail and leave a message, and args[0] names the case that did not.
    EXPECT_FALSE(Parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// The conventions of getopt_long: "--name=value" or "--name value", a
// unique prefix for the name, "--" ending the options; a value that is
// missing or not wanted, and any word that is not an option, are refused
// with the word named.
TEST(SimOptions, CommandLineConventions) {
  SimOptions o;
  std::string error;
  // "--proto" and "--tcp-p" are accepted as unique prefixes, "--description=" sets an empty value,
  // and a trailing "--" ends the options with nothing after it.
  ASSERT_TRUE(Parse({"--proto=tcp", "--tcp-p", "5020", "-h", "--description=", "--"}, &o, &error)) << error;
  EXPECT_EQ(o.protocol, "tcp");
  EXPECT_EQ(o.modbus.tcp_port, 5020);
  EXPECT_TRUE(o.help);
  EXPECT_EQ(o.description, "");

  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--link"}, "--link needs a path"},
      {{"--verbose", "--busy"}, "--busy needs a count"},
      {{"--verbose=1"}, "--verbose takes no value"},
      {{"--frobnicate=1"}, "unknown option '--frobnicate' (try --help)"},
      {{"-x"}, "unknown option '-x' (try --help)"},
      {{"--mb", "1"}, "unknown option '--mb' (try --help)"},  // more than one --mb-... name
      {{"--verbose", "stray"}, "unknown option 'stray' (try --help)"},
      {{"--", "--verbose"}, "unknown option '--verbose' (try --help)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    SimOptions r;
    std::string message;
    EXPECT_FALSE(Parse(c.args, &r, &message));
    // The exact text is checked, so a change to the wording of any message breaks this test.
    EXPECT_EQ(message, c.error);
  }
}

}  // namespace
}  // namespace vantsim
