#include <stdio.h>
#include <stdlib.h>
#include <filesystem>

#include <atomic>
#include <cstring>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

#include "vantsim/loader/loader_line.h"
#include "veldt/app.h"
#include "veldt/qt_settings_store.h"
#include "veldt/recent_files.h"
#include "veldt/terminal/terminal_run.h"
#include "veldt/terminal/terminal_view.h"
#include "veldt_fixture.h"

namespace veldt {
namespace {

// Answers typed in advance; nullopt stands for end of input or silence.
class ScriptedAnswers : public AnswerSource {
 public:
  std::deque<std::optional<std::string>> lines;
  std::vector<int> timeouts;
  bool ReadLine(std::string* line, int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    if (lines.empty() || !lines.front()) {
      if (!lines.empty()) lines.pop_front();
      return false;
    }
    *line = *lines.front();
    lines.pop_front();
    return true;
  }
};

// A terminal view writing into memory.
struct Capture {
  char* out_buf = nullptr;
  char* err_buf = nullptr;
  size_t out_len = 0, err_len = 0;
  FILE* out = open_memstream(&out_buf, &out_len);
  FILE* err = open_memstream(&err_buf, &err_len);
  ScriptedAnswers answers;
  std::optional<TerminalView> view;
  explicit Capture(bool interactive = false) { view.emplace(out, err, interactive, answers); }
  ~Capture() {
    view.reset();
    fclose(out);
    fclose(err);
    free(out_buf);
    free(err_buf);
  }
  std::string Out() {
    fflush(out);
    return std::string(out_buf, out_len);
  }
  std::string Err() {
    fflush(err);
    return std::string(err_buf, err_len);
  }
};

TEST(TerminalView, LogLinesInOrderAndProgressOnlyAtBlockEndsOnAPipe) {
  Capture c;
  c.view->SetFileLine("Downloading /x/fw.vld via /dev/ttyUSB0");
  c.view->LogMessage("Erasing...", false);
  c.view->LogMessage("=>:E\r\n", false);
  c.view->LogMessage("\r\nBlock 1:   1100 bytes at 001000", false);
  c.view->SetProgress(42);
  c.view->LogMessage("Write: 001080  42% done", true);
  c.view->SetProgress(100);
  c.view->LogMessage("Write: 001448 100% done", true);
  c.view->ReportError("Device failed to respond\r\nYou may need to update your boot code.");
  EXPECT_EQ(c.Out(),
            "Downloading /x/fw.vld via /dev/ttyUSB0\nErasing...\n=>:E\nBlock 1:   1100 bytes at "
            "001000\nWrite: 001448 100% done\n");
  EXPECT_EQ(c.Err(),
            "VELDT Error: Device failed to respond\nYou may need to update your boot code.\n");
}

TEST(TerminalView, ProgressLineRedrawsOnATerminal) {
  Capture c(/*interactive=*/true);
  c.view->SetProgress(50);
  c.view->LogMessage("Write: 001040  50% done", true);
  c.view->LogMessage("Succeeded.", false);
  c.view->Finish();
  std::string out = c.Out();
  EXPECT_NE(out.find("\r\033[K[##########----------]  50%  Write: 001040  50% done"),
            std::string::npos);
  // The plain line clears the progress line, prints, and draws it again.
  EXPECT_NE(out.find("\r\033[KSucceeded.\n\r\033[K[##########"), std::string::npos);
  EXPECT_EQ(out.back(), '\n');
}

TEST(TerminalView, Questions) {
  using loader::CommitCase;
  struct Case {
    const char* name;
    std::deque<std::optional<std::string>> typed;
    int ask;  // 0 older, 1 identical, 2 update, 3 CPLD warning
    bool answer;
  } cases[] = {
      {"older, no input", {std::nullopt}, 0, false},
      {"older, y", {"y"}, 0, true},
      {"identical, empty line", {""}, 1, false},
      {"update, silence", {std::nullopt}, 2, true},
      {"update, no", {"no"}, 2, false},
      {"cpld, junk then yes", {"maybe", "YES"}, 3, true},
      {"cpld, empty line", {""}, 3, false},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    Capture c;
    c.answers.lines = k.typed;
    bool got = k.ask == 3 ? c.view->AskCpldWarning("VU01")
                          : c.view->AskCommit(static_cast<CommitCase>(k.ask));
    EXPECT_EQ(got, k.answer);
    // Only the update counts down; the others wait for the operator.
    EXPECT_EQ(c.answers.timeouts.front(), k.ask == 2 ? 10100 : -1);
    if (k.ask == 3) {
      EXPECT_NE(c.Out().find("Usercode VU01 loaded"), std::string::npos);
    }
  }
}

TEST(TerminalView, QuestionsAfterCtrlCAreAnsweredNo) {
  // Ctrl-C before or during a question: the update's countdown and the
  // default answers must not lead on to erasing the flash.
  std::atomic<bool> cancel{true};
  Capture c;
  c.view->SetCancelFlag(&cancel);
  c.answers.lines = {std::nullopt, std::nullopt};
  EXPECT_FALSE(c.view->AskCommit(loader::CommitCase::Update));
  EXPECT_FALSE(c.view->AskCpldWarning("VU01"));
  EXPECT_TRUE(c.answers.timeouts.empty());  // nothing was asked

  // Interrupted while waiting for the answer.
  Capture d;
  cancel = false;
  struct Interrupting : AnswerSource {
    std::atomic<bool>* flag;
    bool ReadLine(std::string*, int) override {
      *flag = true;
      return false;
    }
  } interrupting;
  interrupting.flag = &cancel;
  TerminalView view(d.out, d.err, false, interrupting);
  view.SetCancelFlag(&cancel);
  EXPECT_FALSE(view.AskCommit(loader::CommitCase::Update));
}

// The whole program without a display: the command line's run in the
// terminal, exit codes and the settings it leaves for the next start.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      const char* old = getenv(v);
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
      unsetenv(v);
    }
    veldt_test::ClearSettings();
  }
  void TearDown() override {
    for (auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
    veldt_test::ClearSettings();
  }
  int Run(std::vector<std::string> args, std::string* out, std::string* err) {
    std::vector<char*> argv;
    static char name[] = "veldt";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int rc = RunVeldt(static_cast<int>(argv.size()) - 1, argv.data());
    *out = ::testing::internal::GetCapturedStdout();
    *err = ::testing::internal::GetCapturedStderr();
    return rc;
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Headless, CommandLineOutcomes) {
  struct Case {
    std::vector<std::string> args;
    int rc;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Usage: veldt", ""},
      {{"--version"}, 0, "08Aug14", ""},
      {{"-?"}, 1, "Usage: veldt", ""},
      {{"a", "b", "c"}, 1, "", "VELDT Error: Too many parameters: c"},
      {{"-Q"}, 1, "", "VELDT Error: Unrecognized switch: \"-Q\""},
      {{"-V"}, 1, "", "no display"},  // no file or port: the window is needed
      {{"/nonexistent/fw.vld", "/dev/null", "-P"}, 1, "Downloading /nonexistent/fw.vld via /dev/null",
       "VELDT Error: Unable to open input file \"/nonexistent/fw.vld\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string out, err;
    EXPECT_EQ(Run(c.args, &out, &err), c.rc);
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
  }
}

// Returns to the folder the test started in, whatever the test does.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST_F(Headless, DownloadsAndKeepsTheCommandLineAsSettings) {
  veldt_test::TempDir dir;
  std::string image =
      dir.Write("fw.vld", veldt_test::FirmwareImage("VNT IBS MASTER", "02Jan14", 1100));
  vantsim::LoaderConfig config;
  std::string error;
  ASSERT_TRUE(vantsim::LoadExpectedImage(image, &config.expected, &error)) << error;
  auto sim = vantsim::LoaderLine::Start(config, &error);
  ASSERT_TRUE(sim) << error;

  std::string out, err;
  {
    // Typed relative to the folder veldt starts in; stored absolute so the
    // next start from elsewhere still finds it.
    InFolder here(dir.path());
    EXPECT_EQ(Run({"./fw.vld", sim->Path(), "-P", "-S", "/R5"}, &out, &err), 0) << out << err;
  }
  EXPECT_NE(out.find("Module programmed successfully.  Change switch to NORMAL."),
            std::string::npos)
      << out;
  EXPECT_EQ(err, "");

  QtSettingsStore store;
  VeldtSettings s = LoadSettings(store);
  EXPECT_EQ(s.file_path, image);
  EXPECT_EQ(s.port_name, sim->Path());
  EXPECT_TRUE(s.slow);
  EXPECT_FALSE(s.prompt);
  EXPECT_EQ(s.retries, 5);
  EXPECT_EQ(LoadRecentFiles(store), std::vector<std::string>{image});

  // A module that refuses the erase: exit code 1 and the message.
  vantsim::LoaderFault fault;
  ASSERT_TRUE(vantsim::ParseLoaderFault("E=status:20", &fault, &error)) << error;
  config.faults = {fault};
  sim = vantsim::LoaderLine::Start(config, &error);
  ASSERT_TRUE(sim) << error;
  EXPECT_EQ(Run({image, sim->Path(), "-P"}, &out, &err), 1);
  EXPECT_NE(err.find("Unable to erase, Status = 32"), std::string::npos) << err;
  EXPECT_NE(out.find("Block erase failed."), std::string::npos) << out;
}

// A port that cannot be opened is reported once, not once for each rate the
// loader is looked for at, and the run ends there.
TEST_F(Headless, PortThatDoesNotOpenIsReportedOnce) {
  veldt_test::TempDir dir;
  std::string image = dir.Write("fw.vld", veldt_test::FirmwareImage("VNT IBS MASTER", "02Jan14", 1100));
  std::string out, err;
  EXPECT_EQ(Run({image, "/dev/vant-no-such-port", "-P"}, &out, &err), 1);
  const std::string text = "Can't open COM port \"/dev/vant-no-such-port\"";
  const std::size_t first = err.find(text);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(text, first + 1), std::string::npos) << err;
  EXPECT_EQ(out.find("Can't open"), std::string::npos) << out;
}

TEST_F(Headless, CpldStreamPlayedToItsEndExitsZero) {
  veldt_test::TempDir dir;
  std::vector<uint8_t> cpld(48, 0);
  cpld[0] = 0xDD, cpld[1] = 0xBA, cpld[2] = 0x69, cpld[3] = 0x68;
  std::memcpy(&cpld[4], "VNT IBS MASTER", 14);
  std::memcpy(&cpld[25], "VU02", 4);
  for (uint8_t b : {0x07, 0x00, 0x00}) cpld.push_back(b);  // XREPEAT 0, XCOMPLETE
  std::string file = dir.Write("cpld.vld", cpld);
  std::string error;
  auto sim = vantsim::LoaderLine::Start({}, &error);
  ASSERT_TRUE(sim) << error;
  std::string out, err;
  EXPECT_EQ(Run({file, sim->Path()}, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("Xilinx update completed."), std::string::npos) << out;
  EXPECT_EQ(sim->Frames().size(), 1u);
  // Like the window, a CPLD update file never joins the recent files.
  {
    QtSettingsStore store;
    EXPECT_TRUE(LoadRecentFiles(store).empty());
  }
  // A stream cut inside an instruction fails.
  cpld.resize(cpld.size() - 2);
  file = dir.Write("cut.vld", cpld);
  EXPECT_EQ(Run({file, sim->Path()}, &out, &err), 1);
  EXPECT_NE(err.find("Unexpected end of file!"), std::string::npos) << err;
}

}  // namespace
}  // namespace veldt
