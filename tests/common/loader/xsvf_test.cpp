// The CPLD update: XSVF instructions played through the simulated loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/loader/run.h"
#include "common/loader/xsvf.h"
#include "loader_fixture.h"

using namespace loader;
using namespace loader_test;

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

struct Update {
  explicit Update(const std::vector<uint8_t>& xsvf,
                  vantsim::LoaderConfig config = {},
                  const std::string& usercode = "NEW1", int8_t index = 1) {
    path = dir.Write("cpld.vld", CpldFile(kType, index, usercode, xsvf));
    run = std::make_unique<SimRun>(config);
    run->options.file = path;
    run->options.slow = true;  // most cases need no rate change
  }
  int Go() { return RunFile(run->options, view, nullptr); }
  TempDir dir;
  std::string path;
  std::unique_ptr<SimRun> run;
  RecordingView view;
};

}  // namespace

TEST(Xsvf, OperandTable) {
  const int sdr = 3;
  struct Case {
    int opcode;
    int bytes;
  } cases[] = {
      {0x00, 0},       {0x01, sdr},     {0x03, sdr},      {0x04, 4},
      {0x07, 1},       {0x08, 4},       {0x09, 2 * sdr},  {0x0C, sdr},
      {0x0D, sdr},     {0x0E, sdr},     {0x0F, 2 * sdr},  {0x10, 2 * sdr},
      {0x11, 2 * sdr}, {0x12, 1},       {0x13, 1},        {0x14, 1},
      {0x05, -1},      {0x06, -1},      {0x0A, -1},       {0x0B, -1},
      {0x15, -1},      {0x17, -1},      {0x80, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XsvfOperandBytes(c.opcode, sdr), c.bytes) << c.opcode;
  EXPECT_EQ(XsvfOpcodeName(0x05), "Reserved5");
  EXPECT_EQ(XsvfOpcodeName(0x17), "XWAIT");
  EXPECT_EQ(XsvfOpcodeName(0x09), "XSDRTDO");
}

// Each instruction becomes exactly one frame; XSDRSIZE rounds its bit count
// up to bytes, XSIR's length byte decides its operand count, comments and
// XCOMPLETE are not sent.
TEST(Xsvf, FramesPerInstruction) {
  const std::vector<uint8_t> stream = {
      0x16, 'h', 'i', 0,                   // XCOMMENT
      0x08, 0x00, 0x00, 0x00, 0x0A,        // XSDRSIZE 10 bits -> 2 bytes
      0x09, 0x11, 0x22, 0x33, 0x44,        // XSDRTDO: 4 bytes
      0x02, 0x08, 0xFE,                    // XSIR 8 bits: one byte
      0x02, 0x09, 0xAA, 0x01,              // XSIR 9 bits: two bytes
      0x16, 0,                             // an empty comment
      0x04, 0x00, 0x00, 0x01, 0x00,        // XRUNTEST
      0x07, 0x20,                          // XREPEAT
      0x01, 0xFF, 0x03,                    // XTDOMASK
      0x03, 0x01, 0x02,                    // XSDR
      0x12, 0x01, 0x13, 0x00, 0x14, 0x01,  // XSTATE XENDIR XENDDR
      0x00,                                // XCOMPLETE
  };
  const std::vector<std::string> frames = {
      "080000000A", "0911223344",
      "0208FE", "0209AA01", "0400000100", "0720", "01FF03", "030102",
      "1201", "1300", "1401"};
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    Update u(stream);
    u.run->options.verbose = verbose;
    EXPECT_EQ(u.Go(), 0);  // a CPLD file never joins the recent files
    EXPECT_EQ(u.run->sim->Frames(), frames);
    EXPECT_TRUE(u.view.errors.empty());
    EXPECT_TRUE(u.view.Logged("Xilinx update completed."));
    EXPECT_TRUE(u.view.cpld_completed);
    EXPECT_EQ(u.view.buttons, RunButtons::OkOnly);
    EXPECT_EQ(u.view.progress.back(), 100);
    EXPECT_TRUE(u.view.Logged("Sending message      1\r"));
    if (verbose) {
      EXPECT_TRUE(u.view.Logged("XCOMMENT:"));
      EXPECT_TRUE(u.view.Logged("\nhi\n"));
      EXPECT_TRUE(u.view.Logged("XSDRSIZE:"));
      EXPECT_TRUE(u.view.Logged("0A "));
      EXPECT_FALSE(u.view.Logged("14 "));  // opcodes show by name only
    }
  }
}

// The whole stream is walked before the loader is looked for; what the
// player would refuse is named with its instruction number (comments
// count) and nothing is sent.
TEST(Xsvf, StreamCheck) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    const char* why;  // "" for a stream that plays to XCOMPLETE
  } cases[] = {
      {"plays whole", {0x16, 'c', 0, 0x07, 0x01, 0x00, 0x0A}, ""},
      {"empty", {}, "Instruction 1: Unexpected end of file!  Load failed\n"},
      {"no XCOMPLETE", {0x07, 0x01},
       "Instruction 2: Unexpected end of file!  Load failed\n"},
      {"end inside an instruction", {0x07, 0x01, 0x08, 0x00, 0x00},
       "Instruction 2: Unexpected end of file!  Load failed\n"},
      {"end inside a comment", {0x16, 'a', 'b'},
       "Instruction 1: Unexpected end of file!  Load failed\n"},
      {"XSIR without its length", {0x02},
       "Instruction 1: Unexpected end of file!  Load failed\n"},
      {"unsupported opcode after a comment", {0x16, 0, 0x07, 0x01, 0x17, 0x00},
       "Instruction 3: Unsupported opcode 0x17\nFailed upload.\n"},
      {"opcode above the table", {0xFF, 0x00},
       "Instruction 1: Unsupported opcode 0xFF\nFailed upload.\n"},
      {"huge SDR length, unused", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01, 0x00}, ""},
      {"huge SDR length, used", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x00},
       "Instruction 2: XSDRTDO instruction of 1073741825 bytes does not fit one "
       "frame (at most 254 bytes).\nFailed upload.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(CheckXsvfStream(c.stream.data(), c.stream.size(), &why), !*c.why);
    EXPECT_EQ(why, c.why);
  }
}

TEST(Xsvf, StreamFaults) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    const char* fault;
    std::vector<std::string> frames;
    const char* error;
  } cases[] = {
      {"end of file inside an instruction", {0x07, 0x01, 0x08, 0x00, 0x00}, "", {},
       "Instruction 2: Unexpected end of file!  Load failed\n"},
      {"unsupported opcode", {0x07, 0x01, 0x0A, 0x00}, "", {},
       "Instruction 2: Unsupported opcode 0x0A\nFailed upload.\n"},
      {"device error", {0x07, 0x01, 0x07, 0x02, 0x00}, "Y@2=status:05",
       {"0701", "0702"}, "Error! Device returned error 0x05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantsim::LoaderConfig config;
    if (*c.fault) {
      vantsim::LoaderFault f;
      std::string error;
      ASSERT_TRUE(vantsim::ParseLoaderFault(c.fault, &f, &error));
      config.faults.push_back(f);
    }
    Update u(c.stream, config);
    EXPECT_EQ(u.Go(), 0);
    EXPECT_EQ(u.run->sim->Frames(), c.frames);
    EXPECT_EQ(u.view.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(u.view.buttons, RunButtons::OkOnly);
    EXPECT_FALSE(u.view.cpld_completed);
    // A refused stream never reaches the port: the loader is not even
    // looked for.
    EXPECT_EQ(u.run->Requests().empty(), c.frames.empty());
    if (c.frames.empty()) {
      EXPECT_TRUE(u.view.Logged("The stream was refused before anything was "
                                "sent; the CPLD is left as it was."));
    }
  }
}

// 254 bytes is the most one frame carries; more is refused, unsent.
TEST(Xsvf, FrameLimit) {
  auto stream_for = [](uint32_t sdr_bits) {
    return std::vector<uint8_t>{0x08,
                                static_cast<uint8_t>(sdr_bits >> 24),
                                static_cast<uint8_t>(sdr_bits >> 16),
                                static_cast<uint8_t>(sdr_bits >> 8),
                                static_cast<uint8_t>(sdr_bits)};
  };
  {
    auto s = stream_for(126 * 8 - 7);  // rounds up to 126 bytes: 1 + 252
    s.push_back(0x09);
    s.insert(s.end(), 252, 0x5A);
    s.push_back(0x00);
    Update u(s);
    EXPECT_EQ(u.Go(), 0);
    ASSERT_EQ(u.run->sim->Frames().size(), 2u);
    EXPECT_EQ(u.run->sim->Frames()[1].size(), 2u * 253);
    EXPECT_TRUE(u.view.errors.empty());
  }
  {
    auto s = stream_for(127 * 8);  // 1 + 254 bytes: too long
    s.push_back(0x09);
    s.insert(s.end(), 254, 0x5A);
    s.push_back(0x00);
    Update u(s);
    EXPECT_EQ(u.Go(), 0);
    EXPECT_TRUE(u.run->sim->Frames().empty());
    ASSERT_EQ(u.view.errors.size(), 1u);
    EXPECT_NE(u.view.errors[0].find("does not fit one frame"), std::string::npos);
  }
}

TEST(Xsvf, UsercodeQuestion) {
  const std::vector<uint8_t> stream = {0x07, 0x01, 0x00};
  {
    SCOPED_TRACE("same usercode, answered No");
    Update u(stream, {}, "VU01-rev2", -1);
    u.view.cpld_answer = false;
    EXPECT_EQ(u.Go(), 0);
    EXPECT_EQ(u.view.cpld_questions, std::vector<std::string>{"VU01-rev2"});
    EXPECT_EQ(u.run->Requests("U"), std::vector<std::string>{"UFF"});
    EXPECT_TRUE(u.run->sim->Frames().empty());
    EXPECT_EQ(u.view.buttons, RunButtons::OkOnly);
  }
  {
    SCOPED_TRACE("same usercode, answered Yes");
    Update u(stream, {}, "VU01");
    EXPECT_EQ(u.Go(), 0);
    EXPECT_EQ(u.run->sim->Frames().size(), 1u);
  }
  {
    SCOPED_TRACE("another usercode: no question");
    Update u(stream, {}, "VU02");
    EXPECT_EQ(u.Go(), 0);
    EXPECT_TRUE(u.view.cpld_questions.empty());
    EXPECT_EQ(u.run->sim->Frames().size(), 1u);
  }
  {
    SCOPED_TRACE("another module type");
    vantsim::LoaderConfig c;
    c.module_type = "VNT OTHER";
    Update u(stream, c);
    EXPECT_EQ(u.Go(), 0);
    EXPECT_EQ(u.view.errors,
              std::vector<std::string>{"This file is for module type VNT IBS "
                                       "MASTER and is not compatible with this module.\n"});
    EXPECT_TRUE(u.run->Requests("U").empty());
  }
}

// Cancel stops the update between instructions, with the log saying the
// CPLD may be left half configured.
TEST(Xsvf, CancelBetweenInstructions) {
  Update u({0x07, 0x01, 0x07, 0x02, 0x07, 0x03, 0x00});
  std::atomic<bool> cancel{false};
  u.view.on_log = [&](const std::string& text) {
    if (text == "Sending message      2\r") cancel = true;
  };
  EXPECT_EQ(RunFile(u.run->options, u.view, &cancel), 0);
  EXPECT_EQ(u.run->sim->Frames(), (std::vector<std::string>{"0701", "0702"}));
  EXPECT_TRUE(u.view.Logged("Cancelled; the CPLD may be partly configured."));
  EXPECT_EQ(u.view.buttons, RunButtons::OkOnly);
}

TEST(Xsvf, FastRateForTheUpdate) {
  Update u({0x07, 0x01, 0x00});
  u.run->options.slow = false;
  EXPECT_EQ(u.Go(), 0);
  EXPECT_EQ(u.run->sim->Baud(), 57600);
  EXPECT_EQ(u.run->sim->Frames().size(), 1u);
}

// Streams from vendor tools: every frame the simulated module receives must
// be one whole instruction (it reports cut, overlong or unknown frames as
// requests of their own), and together they are the stream without its
// closing XCOMPLETE.
TEST(Xsvf, RealStreams) {
  const std::string dir = std::string(VANT_SOURCE_DIR) + "/../shared/testdata/xsvf/";
  struct Case {
    const char* file;
    size_t frames;
    const char* error;
  } cases[] = {
      {"test.xsvf", 8, ""},
      {"EraseLCMXO2-640.xsvf", 57, ""},
      // Its 13th instruction is XWAIT, which the player does not know: the
      // stream is refused whole and the CPLD is not touched.
      {"cpld-prog.xsvf", 0, "Instruction 13: Unsupported opcode 0x17\nFailed upload.\n"},
  };
  if (!std::filesystem::exists(dir + "test.xsvf"))
    GTEST_SKIP() << "no XSVF test data in " << dir;
  // The walk alone, also over a stream too long to play here.
  for (const char* name : {"test.xsvf", "EraseLCMXO2-640.xsvf", "REUV.xsvf"}) {
    std::ifstream in(dir + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::string why;
    EXPECT_TRUE(CheckXsvfStream(bytes.data(), bytes.size(), &why)) << name << why;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(dir + c.file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    Update u(bytes);
    EXPECT_EQ(u.Go(), 0);
    auto frames = u.run->sim->Frames();
    EXPECT_EQ(frames.size(), c.frames);
    for (const std::string& r : u.run->Requests()) {
      bool frame = r.rfind("Y ", 0) == 0;
      bool broken = frame ? r.find(' ', 2) != std::string::npos  // "Y CUT ..."
                          : r.rfind("STRAY", 0) == 0 || r.rfind("BROKEN", 0) == 0;
      EXPECT_FALSE(broken) << r;
    }
    std::string joined;
    for (const std::string& f : frames) joined += f;
    if (*c.error) {
      EXPECT_EQ(u.view.errors, std::vector<std::string>{c.error});
      EXPECT_EQ(Hex(bytes).compare(0, joined.size(), joined), 0);
    } else {
      EXPECT_TRUE(u.view.errors.empty());
      EXPECT_EQ(joined + "00", Hex(bytes));
    }
  }
}
