// The utility's firmware download against the simulated loader on a pty:
// what went over the line (the loader's request log), what the popup and
// the error window showed, and the link around it.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "borrow_fixture.h"
#include "vantsim/loader/loader_line.h"
#include "vantsw/tools/firmware_download.h"
#include "vantsw/ui/popup.h"

namespace {

namespace fs = std::filesystem;
using Requests = std::vector<std::string>;
// F6 is five keys past F1; the fixture binds it to the screen probe.
constexpr int kProbe = kInputF1 + 5;  // F6, the fixture's probe

struct Block {
  uint32_t address;
  std::vector<uint8_t> data;
};

// Writes the value least significant byte first, so 0x1000 becomes 00 10 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A firmware image byte by byte. embedded: the seven characters put at
// offset 1080 as 16-bit units when the file reaches that far.
std::vector<uint8_t> Image(const std::vector<Block>& blocks, const std::string& embedded = "01Jan20",
                           uint32_t magic = 0x899F6770) {
  // Layout: a 4-byte magic, the type and revision each zero-padded to 20 bytes, and a zero word.
  // This gives a 48-byte header, and then each block as address, length and data. The truncated
  // case's "offset 48" is where the first block starts.
  std::vector<uint8_t> out;
  Put32(out, magic);
  const std::string type = "VNT IBS MASTER", revision = "01Jan20";
  for (size_t i = 0; i < 20; ++i) out.push_back(i < type.size() ? type[i] : 0);
  for (size_t i = 0; i < 20; ++i) out.push_back(i < revision.size() ? revision[i] : 0);
  Put32(out, 0);
  for (const Block& b : blocks) {
    Put32(out, b.address);
    Put32(out, static_cast<uint32_t>(b.data.size()));
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  // Seven 16-bit units from offset 1080 end at 1094. A 400-byte block gives 48 + 8 + 400 = 456
  // bytes and stays plain, while a 1045-byte block gives 1101 bytes and carries the embedded text.
  if (out.size() >= 1094)
    for (int i = 0; i < 7; ++i) {
      out[1080 + 2 * i] = static_cast<uint8_t>(embedded[i]);
      out[1081 + 2 * i] = 0;
    }
  return out;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // Steps of 7 wrap modulo 256, so neighbouring bytes and blocks with different seeds differ.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

class DownloadTest : public BorrowTest {
 protected:
  // The test moves into a fresh temp directory so the file picker finds only the images this test
  // writes; the old working directory is kept for TearDown.
  void SetUp() override {
    BorrowTest::SetUp();
    char pattern[] = "/tmp/vant-download-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home = cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    // The loader is stopped first, and the old directory is restored before the temp one is
    // removed.
    line.reset();
    EXPECT_EQ(chdir(home.c_str()), 0);
    fs::remove_all(dir);
    BorrowTest::TearDown();
  }

  // The loader on a pty, named by the link's port setting, and a link open
  // on it as after start-up.
  void StartLoader(vantsim::LoaderConfig config = {}) {
    std::string error;
    // On failure Start returns nothing and fills `error`, which the assertion prints.
    line = vantsim::LoaderLine::Start(config, &error);
    ASSERT_TRUE(line) << error;
    ::Setup().ports = {line->Path()};
    OpenLinkOn(0);
  }
  void WriteImage(const std::vector<uint8_t>& bytes, const std::string& name = "fw.vld") {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }
  // Picks FW in the file picker, runs the download, then checks that the
  // link was given back.
  // after: the keys the download itself waits for.
  void Run(std::vector<int> after = {}) {
    // "FW" and Enter are queued for the picker and the keys in `after` behind them, all before the
    // command runs. Afterwards exactly one close and one reopen of the same port must have
    // happened, with no popup left open.
    console.Type("FW\r");
    for (int key : after) console.Press({key});
    DownloadFirmwareCommand();
    EXPECT_EQ(links.closes, 1) << "the link gave its port up";
    EXPECT_EQ(links.opened, std::vector<std::string>{::Setup().ports[0]}) << "and was connected again";
    EXPECT_NE(CurrentLink(), nullptr);
    EXPECT_EQ(PopupCount(), 0);
  }
  Requests Records() const {
    Requests out;
    for (const std::string& r : line->Requests())
      if (r.rfind("Z42 ", 0) == 0 || r.rfind("W ", 0) == 0) out.push_back(r);
    return out;
  }

  fs::path dir;
  std::string home;
  std::unique_ptr<vantsim::LoaderLine> line;
};

TEST_F(DownloadTest, PlainImageGoesInEightByteZ42RecordsAfterTheKey) {
  StartLoader();
  // Too short to hold an embedded revision: a plain image.
  const std::vector<Block> blocks = {{0x1000, Pattern(20, 1)}, {0x2000, Pattern(3, 9)}};
  WriteImage(Image(blocks));
  Run(std::vector<int>{kProbe, 'x'});  // "Type any key."
  EXPECT_EQ(line->Requests(), (Requests{"N", "R", "K0", "E", "Z42 001000 8", "Z42 001008 8", "Z42 001010 4",
                                        "Z42 002000 3", "C"}))
      << "no quit and no done command";
  std::map<uint32_t, uint8_t> expected;
  for (const Block& b : blocks)
    for (size_t i = 0; i < b.data.size(); ++i) expected[b.address + static_cast<uint32_t>(i)] = b.data[i];
  EXPECT_EQ(line->Flash(), expected);
  EXPECT_TRUE(Shown("VANT card programmed successfully."));
  EXPECT_TRUE(Shown("Change switch to NORMAL.  Type any key."));
}

// The download works without reading keys: what the popup says must reach
// the terminal while it works (an operator who sees a frozen screen during
// an erase powers the module off), not only at the end.
TEST_F(DownloadTest, ProgressReachesTheTerminalWhileTheLoaderWorks) {
  StartLoader();  // paced: every record costs its line time
  WriteImage(Image({{0x1000, Pattern(400, 1)}}));
  std::vector<std::string> beforeRecords, duringRecords;
  // Each flush is sorted by how far the loader has got: before the first Z42 record, or after it
  // but before the checksum request C that ends the requests.
  console.onFlush = [&] {
    const Requests r = line->Requests();
    const bool recordsSent = std::any_of(r.begin(), r.end(), [](auto& q) { return q.rfind("Z42 ", 0) == 0; });
    const bool checksumAsked = !r.empty() && r.back() == "C";
    if (!recordsSent) beforeRecords.push_back(console.Snapshot());
    else if (!checksumAsked) duringRecords.push_back(console.Snapshot());
  };
  Run({'x'});
  console.onFlush = nullptr;
  // 400 bytes in eight-byte records is 50 records.
  ASSERT_EQ(Records().size(), 50u);
  auto seen = [](const std::vector<std::string>& pictures, const std::string& text) {
    return std::count_if(pictures.begin(), pictures.end(),
                         [&](const std::string& p) { return p.find(text) != std::string::npos; });
  };
  EXPECT_GT(seen(beforeRecords, "Connected card is type"), 0);
  EXPECT_GT(seen(beforeRecords, "Erasing..."), 0);
  EXPECT_GT(seen(duringRecords, "Block 1:    400 bytes at 001000"), 0);
  std::set<std::string> addresses;
  for (const std::string& p : duringRecords) {
    const size_t at = p.find("Programming ");
    // "Programming " is 12 characters and is followed by a six-digit address, so 18 characters
    // take in the address shown at that moment.
    if (at != std::string::npos) addresses.insert(p.substr(at, 18));
  }
  EXPECT_GE(addresses.size(), 2u) << "the address moves on while the records go out";
}

TEST_F(DownloadTest, ImageThatNeedsTheKeyGoesInWRecords) {
  StartLoader();
  WriteImage(Image({{0x4000, Pattern(1045, 3)}}, "02Feb21"));
  Run({'x'});
  const Requests records = Records();
  // 1045 bytes in eight-byte records need 131 records. The last starts at 0x4000 + 130 * 8 =
  // 0x4410 and carries the remaining 1045 - 1040 = 5 bytes.
  ASSERT_EQ(records.size(), 131u);
  for (const std::string& r : records) EXPECT_EQ(r.substr(0, 2), "W ") << r;
  EXPECT_EQ(records.back(), "W 004410 5");
  const Requests all = line->Requests();
  EXPECT_EQ(Requests(all.begin(), all.begin() + 4), (Requests{"N", "R", "K0", "E"}));
}

TEST_F(DownloadTest, RejectedStatusReplyIsRetriedAfterAFlush) {
  vantsim::LoaderConfig config;
  vantsim::LoaderFault fault;
  std::string error;
  // The rule turns the first Z status reply into garbage; the same record must then be sent again,
  // and the flash must still hold just its 8 bytes.
  ASSERT_TRUE(vantsim::ParseLoaderFault("Z@1=garbage", &fault, &error)) << error;
  config.faults.push_back(fault);
  StartLoader(config);
  WriteImage(Image({{0x1000, Pattern(8, 1)}}));
  Run({'x'});
  EXPECT_EQ(Records(), (Requests{"Z42 001000 8", "Z42 001000 8"}));
  EXPECT_EQ(line->Flash().size(), 8u);
}

TEST_F(DownloadTest, FailuresEndTheCommandWithTheirMessages) {
  const struct {
    const char* fault;  // loader fault rule, or a module type of its own
    std::vector<const char*> errors;
    Requests requests;
  } cases[] = {
      {"N=none", {"Master not responding."}, {"N"}},
      {"R=none", {"Master not responding."}, {"N", "R"}},
      {"type", {"This file is for card type VNT IBS MASTER and is not compatible with this card."}, {"N"}},
      {"K=status:08", {"Unable to set key", "Programming voltage low.  Check LOAD/NORMAL switch."}, {"N", "R", "K0"}},
      {"K=none", {"Unable to set key", "Timed out waiting for reply."}, {"N", "R", "K0", "K0", "K0"}},
      {"E=status:20", {"Block erase failed."}, {"N", "R", "K0", "E"}},
      {"Z@2=status:11", {"Write verification failed.", "Byte program failed."},
       {"N", "R", "K0", "E", "Z42 001000 8", "Z42 001008 8"}},
      {"C=text:0000BEEF", {"Download verification failed.  Try again or call factory"},
       {"N", "R", "K0", "E", "Z42 001000 8", "Z42 001008 8", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case starts from a fresh fixture: new temp directory, cleared link counters and a new
    // loader.
    TearDown();
    SetUp();
    vantsim::LoaderConfig config;
    if (std::string(c.fault) == "type") {
      config.module_type = "VNT OTHER";
    } else {
      vantsim::LoaderFault fault;
      std::string error;
      ASSERT_TRUE(vantsim::ParseLoaderFault(c.fault, &fault, &error)) << error;
      config.faults.push_back(fault);
    }
    StartLoader(config);
    // 16 bytes make exactly two records, at 001000 and 001008, which the expected request lists
    // end with.
    WriteImage(Image({{0x1000, Pattern(16, 1)}}));
    std::vector<int> keys;
    // Each expected error message gets one probe, so the error window is captured, and then one
    // F10 to clear it.
    for (size_t i = 0; i < c.errors.size(); ++i) {
      keys.push_back(kProbe);
      keys.push_back(kInputF10);
    }
    Run(keys);
    for (const char* e : c.errors) EXPECT_TRUE(Shown(e)) << e;
    EXPECT_EQ(line->Requests(), c.requests);
    EXPECT_FALSE(Shown("VANT card programmed successfully."));
  }
}

TEST_F(DownloadTest, QueryRepliesAndTheFileRevisionShowOnThePopup) {
  vantsim::LoaderConfig config;
  vantsim::LoaderFault fault;
  std::string error;
  ASSERT_TRUE(vantsim::ParseLoaderFault("K=status:08", &fault, &error)) << error;
  config.faults.push_back(fault);
  StartLoader(config);
  WriteImage(Image({{0x1000, Pattern(8, 1)}}));
  Run(std::vector<int>{kProbe, kInputF10, kInputF10});
  // Only one probe was pressed, so `probed` holds a single screen's rows.
  ASSERT_EQ(probed.size(), 25u);
  // The popup's text starts at column 19 and the text is padded to 40 columns: 31 characters plus
  // 9 spaces, and 23 plus 17 on the next row.
  EXPECT_EQ(probed[10].substr(19, 40), "Current revision  \"VNT 01Jan14\"" + std::string(9, ' '));
  EXPECT_EQ(probed[11].substr(19, 40), "File revision \"01Jan20\"" + std::string(17, ' '));
  EXPECT_NE(probed[22].find("Unable to set key"), std::string::npos);
}

TEST_F(DownloadTest, UnsuitableFilesAreRefusedBeforeTheModuleIsTouched) {
  std::vector<uint8_t> truncated = Image({{0x1000, Pattern(100, 1)}});
  // Cutting 50 bytes leaves the block's length field claiming more data than the file holds, so
  // block 1, which starts at offset 48, is reported damaged.
  truncated.resize(truncated.size() - 50);
  const struct {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {std::vector<uint8_t>(20, 0x41), "Unable to read input file"},
      {Image({{0x1000, Pattern(8, 1)}}, "01Jan20", 0x6869BADD), "File is not compatible with this program"},
      {Image({}, "", 0x12345678), "File is not compatible with this program"},
      {truncated, "is damaged: block 1 at offset 48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TearDown();
    SetUp();
    StartLoader();
    WriteImage(c.bytes, "FW.VLD");
    // F10 clears the error window that shows the refusal.
    Run({kInputF10});
    EXPECT_TRUE(Shown(c.message));
    // Nothing went to the loader, so the file was refused before the module was contacted.
    EXPECT_TRUE(line->Requests().empty());
  }
}

TEST_F(DownloadTest, EscInThePickerLeavesTheLinkAlone) {
  StartLoader();
  LinkHandle* link = CurrentLink();
  // Esc in the file picker ends the command before the link's port is given up.
  console.Type("\x1b");
  DownloadFirmwareCommand();
  EXPECT_EQ(links.closes, 0);
  EXPECT_TRUE(links.opened.empty());
  EXPECT_EQ(CurrentLink(), link);
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(DownloadTest, FileThatCannotBeReadIsPickedAgain) {
  StartLoader();
  // A directory with the picked name cannot be read as a file, so the picker comes back; F10
  // clears the error and Esc leaves the second pick.
  fs::create_directory(dir / "FW.VLD");
  console.Type("FW\r");
  console.Press({kInputF10});
  console.Type("\x1b");
  DownloadFirmwareCommand();
  EXPECT_TRUE(Shown("Can't open file \"FW.VLD\" for read."));
  EXPECT_EQ(links.closes, 0) << "Esc in the second pick leaves the link alone";
  EXPECT_TRUE(line->Requests().empty());
}

TEST_F(DownloadTest, PortThatCannotBeOpenedStillReconnects) {
  ::Setup().ports = {"/dev/vant-no-such-tty"};
  OpenLinkOn(0);
  WriteImage(Image({{0x1000, Pattern(8, 1)}}));
  console.Type("FW\r");
  console.Press({kInputF10});
  DownloadFirmwareCommand();
  EXPECT_TRUE(Shown("Can't open COM port \"/dev/vant-no-such-tty\""));
  EXPECT_EQ(links.closes, 1);
  EXPECT_EQ(links.opened, std::vector<std::string>{"/dev/vant-no-such-tty"});
}

}  // namespace
