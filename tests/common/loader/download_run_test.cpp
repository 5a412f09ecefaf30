// Whole download runs against the simulated loader.
#include <gtest/gtest.h>

#include "common/loader/run.h"
#include "common/serial/serial_port.h"
#include "loader_fixture.h"

using namespace loader;
using namespace loader_test;

namespace {

// The records that follow the two 128-byte records of a 300-byte block at 0x1000. Those two
// records cover 256 bytes, which leaves 44 bytes from 0x1100. That is five 8-byte Z42 records, at
// 001100 to 001120, and one 4-byte record at 001128.
const std::vector<std::string> kFastTail = {
    "Z42 001100 8", "Z42 001108 8", "Z42 001110 8", "Z42 001118 8",
    "Z42 001120 8", "Z42 001128 4"};

// A run of one image against a loader configured by the test.
struct Download {
  // By default the image holds one 300-byte block at 0x1000. A non-empty image argument is used as
  // it is and the blocks are ignored, which lets a test hand in a damaged file.
  explicit Download(vantsim::LoaderConfig config,
                    std::vector<Block> blocks = {{0x1000, Pattern(300)}},
                    std::vector<uint8_t> image = {}) {
    if (image.empty()) image = FirmwareImage(kType, "08Aug14", blocks);
    path = dir.Write("fw.vld", image);
    if (config.expected.empty()) {
      // A damaged image has nothing to expect; the run must refuse it.
      std::string error;
      // The result and the error are ignored, so a file that cannot be loaded still reaches the
      // run, which is then expected to refuse it.
      vantsim::LoadExpectedImage(path, &config.expected, &error);
    }
    // The SimRun is made only after config.expected has been filled, so the simulator is built
    // with the expected image already in place.
    run = std::make_unique<SimRun>(config);
    run->options.file = path;
  }
  // Returns RunFile's result: the tests expect 1 for a finished download and 0 for a failure or a
  // cancel. Setting cancel during the run reaches RunFile through the pointer.
  int Go() { return RunFile(run->options, view, &cancel); }
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    // Keeps only the requests that carry data (X, F, Z and W), so the expected lists leave out
    // commands such as N, R, E, B, C and Q. An empty request would give '\0' here and be skipped.
    for (const std::string& r : run->Requests())
      if (r[0] == 'X' || r[0] == 'F' || r[0] == 'Z' || r[0] == 'W') out.push_back(r);
    return out;
  }
  // The port must be free again: another program can take it.
  bool PortReleased() const {
    return serial::SerialPort::Open(run->options.port) != nullptr;
  }
  // Owns the temporary folder that holds fw.vld, so the file exists for the whole life of the
  // Download.
  TempDir dir;
  std::string path;
  std::unique_ptr<SimRun> run;
  RecordingView view;
  // Atomic because it is set from on_log callbacks while RunFile is still running and reads it.
  std::atomic<bool> cancel{false};
};

// Takes a by value and appends b to that copy, so nested calls build the expected request list
// without changing kFastTail.
std::vector<std::string> Concat(std::vector<std::string> a,
                                const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(DownloadRun, FastTransferOfA300ByteBlock) {
  Download d({});
  EXPECT_EQ(d.Go(), 1);
  EXPECT_EQ(d.run->Requests(),
            Concat({"N", "R", "E", "B57600", "N", "N", "X 001000 128",
                    "X 001080 128"},
                   Concat(kFastTail, {"C", "D444F4E45", "Q"})));
  // Each value is the share of the block written before a record, cut down to a whole number. For
  // example 128/300 gives 42, 256/300 gives 85 and 264/300 gives 88.
  EXPECT_EQ(d.view.progress,
            (std::vector<int>{0, 0, 42, 85, 88, 90, 93, 96, 100}));
  EXPECT_EQ(d.view.WriteLines(),
            (std::vector<std::string>{
                "Write: 001000   0% done", "Write: 001080  42% done",
                "Write: 001100  85% done", "Write: 001108  88% done",
                "Write: 001110  90% done", "Write: 001118  93% done",
                "Write: 001120  96% done", "Write: 001128 100% done"}));
  // Only the progress lines are marked to replace the line above them; block, status and other
  // lines are added as new lines.
  for (const auto& line : d.view.lines)
    EXPECT_EQ(line.replace, line.text.rfind("Write: ", 0) == 0) << line.text;
  EXPECT_TRUE(d.view.Logged("Connected module is type VNT IBS MASTER"));
  EXPECT_TRUE(d.view.Logged("New file firmware revision \"08Aug14\""));
  EXPECT_TRUE(d.view.Logged("\r\nBlock 1:    300 bytes at 001000"));
  EXPECT_TRUE(d.view.Logged("Module programmed successfully.  Change switch to NORMAL."));
  EXPECT_EQ(d.view.commits, std::vector<CommitCase>{CommitCase::Update});
  EXPECT_EQ(d.view.buttons, RunButtons::OkOnly);
  EXPECT_EQ(d.view.title, "fw.vld - Downloading Firmware");
  EXPECT_EQ(d.view.file_line, "Downloading " + d.path + " via " + d.run->options.port);
  EXPECT_TRUE(d.view.errors.empty());
  // The simulator ends at the rate that the B57600 request asked for.
  EXPECT_EQ(d.run->sim->Baud(), 57600);
  EXPECT_TRUE(d.PortReleased());
}

TEST(DownloadRun, FirstRecordRefusedRollsBackToF) {
  vantsim::LoaderConfig c;
  c.refuse_x = true;
  Download d(c);
  EXPECT_EQ(d.Go(), 1);
  // After the refused X the run sends the same start address again with F records. The tail still
  // goes out as Z42 records.
  EXPECT_EQ(d.Records(),
            Concat({"X 001000 128", "F 001000 128", "F 001080 128"}, kFastTail));
  EXPECT_TRUE(d.view.Logged("Attempting to roll back to 'F' command"));
}

// When the first block is empty the refused record is the second block's
// start, and that is what goes again (the module's checksum would catch
// anything else).
TEST(DownloadRun, RollBackAfterAnEmptyFirstBlock) {
  vantsim::LoaderConfig c;
  c.refuse_x = true;
  // The empty block at 0x0500 sends no record, so the first record and the rollback both start at
  // 001000, and the flash ends up holding only the 300 bytes.
  Download d(c, {{0x0500, {}}, {0x1000, Pattern(300)}});
  EXPECT_EQ(d.Go(), 1);
  EXPECT_EQ(d.Records(),
            Concat({"X 001000 128", "F 001000 128", "F 001080 128"}, kFastTail));
  EXPECT_EQ(d.run->sim->Flash().size(), 300u);
}

TEST(DownloadRun, SlowDownload) {
  {
    SCOPED_TRACE("the loader takes the large first record");
    Download d({});
    d.run->options.slow = true;
    EXPECT_EQ(d.Go(), 1);
    // In slow mode no B request is sent, so the line speed is never changed.
    EXPECT_TRUE(d.run->Requests("B").empty());
    EXPECT_EQ(d.Records(), Concat({"X 001000 128", "X 001080 128"}, kFastTail));
  }
  {
    SCOPED_TRACE("the loader refuses it: small records from then on");
    vantsim::LoaderConfig c;
    c.refuse_x = true;
    Download d(c);
    d.run->options.slow = true;
    EXPECT_EQ(d.Go(), 1);
    auto records = d.Records();
    ASSERT_EQ(records.size(), 1u + 38u);  // 300 bytes = 37 x 8 + 4
    EXPECT_EQ(records[0], "X 001000 128");
    // After the refusal the small records start again at the refused record's address, 001000,
    // rather than after it.
    EXPECT_EQ(records[1], "Z42 001000 8");
    EXPECT_EQ(records[2], "Z42 001008 8");
    EXPECT_EQ(records.back(), "Z42 001128 4");
  }
}

TEST(DownloadRun, KeyedImageUsesWRecords) {
  auto data = Pattern(1100);
  const char* other = "09Sep15";  // embedded revision differs from the header
  // Writes the seven characters of the other revision into the low byte of each 16-bit word from
  // 0x400 on. Because this differs from the header's revision, the run must send a key (K0) before
  // the erase.
  for (int i = 0; i < 7; ++i) data[0x400 + 2 * i] = other[i];
  Download d({}, {{0, data}});
  EXPECT_EQ(d.Go(), 1);
  auto requests = d.run->Requests();
  ASSERT_GE(requests.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 4),
            (std::vector<std::string>{"N", "R", "K0", "E"}));
  EXPECT_TRUE(d.run->Requests("B").empty());  // no attempt at fast transfer
  auto records = d.Records();
  ASSERT_FALSE(records.empty());
  for (const std::string& r : records) EXPECT_EQ(r[0], 'W') << r;
  EXPECT_EQ(records[0], "W 000000 128");
  // The 76 bytes that remain after 0x400 make nine 8-byte records, ending at 0x440, and one 4-byte
  // record at 0x448.
  EXPECT_EQ(records.back(), "W 000448 4");  // 1100 = 8 x 128 + 76 -> ... + 4
}

TEST(DownloadRun, NoBlocksGoesStraightToChecksum) {
  // With no blocks at all, only the checksum step shows that the run went through.
  Download d({}, {});
  EXPECT_EQ(d.Go(), 1);
  EXPECT_TRUE(d.Records().empty());
  EXPECT_EQ(d.run->Requests("C").size(), 1u);
}

TEST(DownloadRun, CancelDuringProgramming) {
  Download d({}, {{0x1000, Pattern(300)}, {0x2000, Pattern(300)}});
  int writes = 0;
  // Cancel is pressed on the second progress line. The record that line announces is still sent,
  // so exactly two records go out and the checksum never does.
  d.view.on_log = [&](const std::string& text) {
    if (text.rfind("Write: ", 0) == 0 && ++writes == 2) d.cancel = true;
  };
  EXPECT_EQ(d.Go(), 0);
  EXPECT_EQ(d.Records().size(), 2u);  // the record under way is finished
  EXPECT_TRUE(d.run->Requests("C").empty());
  EXPECT_TRUE(d.view.errors.empty());
  EXPECT_TRUE(d.PortReleased());
}

// The failure table: what the operator sees, and that nothing is erased
// for the refusals that come before the erase.
TEST(DownloadRun, Failures) {
  // One row for each failure. fault is handed to ParseLoaderFault, and erased says whether an E
  // request should have been sent before the run stopped.
  struct Case {
    const char* name;
    const char* fault;       // simulator fault, or ""
    const char* module_type; // simulator's type, or "" for ours
    bool commit;
    const char* error;       // the box, or "" for none
    const char* status_text; // a status text logged, or ""
    bool erased;
  } cases[] = {
      {"wrong module", "", "VNT OTHER", true,
       "This file is for module type VNT IBS MASTER and is not compatible "
       "with this module.", "", false},
      {"revision unanswered", "R=none", "", true, "Module not responding.", "",
       false},
      {"commit cancelled", "", "", false, "", "", false},
      {"erase fails", "E=status:08", "", true, "  Unable to erase, Status = 8",
       "Programming voltage low.  Check LOAD/NORMAL switch.", true},
      {"no answer after going fast", "N@2+=none", "", true,
       "Unable to talk now", "", true},
      {"record refused after the first", "X@2=status:10", "", true,
       "\n\rUnable to write, Status = 16", "Byte program failed.", true},
      {"checksum unanswered", "C=none", "", true, "Module not responding.", "",
       true},
      {"checksum wrong", "C=text:0000BEEF", "", true,
       "Download verification failed.  Try again or call factory for "
       "assistance.", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantsim::LoaderConfig config;
    if (*c.fault) {
      vantsim::LoaderFault f;
      std::string error;
      ASSERT_TRUE(vantsim::ParseLoaderFault(c.fault, &f, &error)) << error;
      config.faults.push_back(f);
    }
    if (*c.module_type) config.module_type = c.module_type;
    Download d(config);
    // Every case runs with retries set to 1.
    d.run->options.retries = 1;
    // Only the "commit cancelled" row answers no to the commit question. Its run stops with no
    // error box and no erase.
    d.view.commit_answer = c.commit;
    EXPECT_EQ(d.Go(), 0);
    EXPECT_EQ(d.view.errors,
              *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    if (*c.status_text) {
      EXPECT_TRUE(d.view.Logged(c.status_text));
    }
    // The refusals that come before the erase (wrong module, no revision answer, commit declined)
    // must leave the module unerased.
    EXPECT_EQ(!d.run->Requests("E").empty(), c.erased);
    // The D request that follows a good checksum in a successful run is never sent after any of
    // these failures.
    EXPECT_TRUE(d.run->Requests("D").empty());
    EXPECT_EQ(d.view.buttons, RunButtons::CancelOnly);  // left to read the log
    EXPECT_TRUE(d.PortReleased());
  }
}

TEST(DownloadRun, PromptsOffAsksNothing) {
  vantsim::LoaderConfig c;
  // This module revision is newer than the file's "08Aug14", which with prompts on would lead to a
  // question.
  c.revision = "VNT 31Dec30";  // newer than the file
  Download d(c, {});
  d.run->options.prompts = false;
  d.view.commit_answer = false;
  EXPECT_EQ(d.Go(), 1);
  EXPECT_TRUE(d.view.commits.empty());
}

// Compares the module's revision with the file's "08Aug14". A later date gives Older, the same
// date in any letter case gives Identical, and an earlier date or no date gives Update. Each
// question is answered no, so every run returns 0.
TEST(DownloadRun, CommitQuestionCases) {
  struct Case {
    const char* module_revision;
    CommitCase expected;
  } cases[] = {{"VNT 09Aug14", CommitCase::Older},
               {"08aug14", CommitCase::Identical},
               {"07Aug14", CommitCase::Update},
               {"no date", CommitCase::Update}};
  for (const Case& c : cases) {
    vantsim::LoaderConfig config;
    config.revision = c.module_revision;
    Download d(config, {});
    d.view.commit_answer = false;
    EXPECT_EQ(d.Go(), 0);
    EXPECT_EQ(d.view.commits, std::vector<CommitCase>{c.expected}) << c.module_revision;
  }
}

TEST(DownloadRun, DamagedFilesAreRefusedBeforeTheModuleIsTouched) {
  TempDir dir;
  auto image = FirmwareImage(kType, "08Aug14", {{0x1000, Pattern(300)}});
  // Cutting one byte leaves the 300-byte block one byte short of its declared length.
  image.resize(image.size() - 1);  // the block runs past the end
  Download d({}, {}, image);
  EXPECT_EQ(d.Go(), 0);
  ASSERT_EQ(d.view.errors.size(), 1u);
  EXPECT_NE(d.view.errors[0].find("is damaged"), std::string::npos);
  // Nothing at all is sent to the module: the damage is found before the port is used.
  EXPECT_TRUE(d.run->Requests().empty());

  RecordingView view;
  RunOptions options = d.run->options;
  // Thirty bytes are shorter than the 48-byte header, so the file is refused as unreadable rather
  // than as damaged. The run also accepts a null cancel pointer.
  options.file = dir.Write("garbage.vld", Pattern(30));
  EXPECT_EQ(RunFile(options, view, nullptr), 0);
  EXPECT_EQ(view.errors,
            std::vector<std::string>{"Unable to read input file \"" + options.file + "\""});
}

// The adapter is pulled in the middle of programming, once from outside
// and once by the simulated module itself while answering a record.
TEST(DownloadRun, PortVanishesMidRun) {
  // Both ways of losing the port must give the same write error, Status = 256, the timeout line
  // and a message that the port failed.
  for (bool from_outside : {true, false}) {
    SCOPED_TRACE(from_outside ? "pulled by the test" : "hangup fault");
    vantsim::LoaderConfig config;
    if (!from_outside) {
      vantsim::LoaderFault f;
      std::string error;
      ASSERT_TRUE(vantsim::ParseLoaderFault("X@2=hangup", &f, &error));
      config.faults.push_back(f);
    }
    Download d(config);
    int writes = 0;
    d.view.on_log = [&](const std::string& text) {
      // The port is pulled on the second progress line, which is during the second record.
      if (from_outside && text.rfind("Write: ", 0) == 0 && ++writes == 2)
        d.run->sim->Hangup();
    };
    EXPECT_EQ(d.Go(), 0);
    EXPECT_TRUE(d.run->sim->HungUp());
    ASSERT_FALSE(d.view.errors.empty());
    EXPECT_EQ(d.view.errors.back(), "\n\rUnable to write, Status = 256");
    EXPECT_TRUE(d.view.Logged("Timed out waiting for reply."));
    bool said = false;
    for (const std::string& t : d.view.Texts())
      said = said || t.rfind("The port " + d.run->options.port + " failed", 0) == 0;
    EXPECT_TRUE(said);
  }
}

// Cancel pressed with prompts off at any moment before the erase: nothing
// that changes the module goes out after it, and the log says the module
// was left as it was. Verbose traces give the moments between commands.
TEST(DownloadRun, CancelBeforeTheEraseLeavesTheModuleAlone) {
  auto keyed = Pattern(1100);
  for (int i = 0; i < 7; ++i) keyed[0x400 + 2 * i] = "09Sep15"[i];
  struct Case {
    const char* name;
    bool keyed;
    const char* cancel_at;  // the log line on which Cancel is pressed
    size_t keys_sent;
  } cases[] = {
      {"while the type is logged", false, "Connected module is type VNT IBS MASTER", 0},
      {"after the revision query", false, "New file firmware revision \"08Aug14\"", 0},
      {"keyed, before the key", true, "New file firmware revision \"08Aug14\"", 0},
      {"keyed, while the key is sent", true, "=>:K0\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keyed case uses the 1100-byte block at 0 whose embedded revision differs from the
    // header, so a K0 request comes before the erase.
    Download d({}, c.keyed ? std::vector<Block>{{0, keyed}}
                           : std::vector<Block>{{0x1000, Pattern(300)}});
    d.run->options.prompts = false;
    // Verbose mode logs each command as it is sent, for example "=>:K0\r\n", which gives the
    // cancel points between commands.
    d.run->options.verbose = true;
    d.view.on_log = [&](const std::string& text) {
      if (text == c.cancel_at) d.cancel = true;
    };
    EXPECT_EQ(d.Go(), 0);
    // Cancelling on the K0 trace line still counts that key as sent, because the line is logged as
    // the command goes out.
    EXPECT_EQ(d.run->Requests("K").size(), c.keys_sent);
    EXPECT_TRUE(d.run->Requests("E").empty());
    EXPECT_TRUE(d.Records().empty());
    EXPECT_TRUE(d.run->sim->Flash().empty());
    EXPECT_TRUE(d.view.Logged("Cancelled before the erase; the module is left as it was."));
    EXPECT_TRUE(d.view.errors.empty());
    EXPECT_TRUE(d.PortReleased());
  }
}

// After the erase Cancel stops the records at once: a record that went
// unanswered is not sent again, and the log tells the module's state.
TEST(DownloadRun, CancelDuringARecordSendsItNoMore) {
  vantsim::LoaderConfig c;
  vantsim::LoaderFault f;
  std::string error;
  // The second X record is never answered. Cancel is pressed when its trace line appears, so the
  // wait for its answer is cut short.
  ASSERT_TRUE(vantsim::ParseLoaderFault("X@2=none", &f, &error)) << error;
  c.faults.push_back(f);
  Download d(c);
  d.run->options.verbose = true;
  d.run->options.slow = true;
  d.view.on_log = [&](const std::string& text) {
    if (text.rfind("=>:X001080", 0) == 0) d.cancel = true;
  };
  EXPECT_EQ(d.Go(), 0);
  // The unanswered record appears once: after a cancel it is not retried.
  EXPECT_EQ(d.Records(), (std::vector<std::string>{"X 001000 128", "X 001080 128"}));
  EXPECT_TRUE(d.view.errors.empty());
  EXPECT_TRUE(d.view.Logged("Cancelled; the module is erased and only partly programmed."));
  EXPECT_TRUE(d.run->Requests("C").empty());
}
