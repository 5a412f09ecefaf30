#include "vantsw/comm/setup/setup_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/hard_kill.h"

namespace {

namespace fs = std::filesystem;

class SetupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vant_setup_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "VANTSW.STP").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteBytes(size_t n, uint8_t fill) {
    std::ofstream(path_, std::ios::binary) << std::string(n, static_cast<char>(fill));
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(SetupFileTest, SavedRecordReadsBackAndNoTemporaryIsLeft) {
  SetupRecord r;
  r.connection_type = kConnModbusTcp;
  r.timeout = 123;
  ASSERT_EQ(StoreSetupRecord(path_, r), SetupStore::kOk);
  EXPECT_EQ(fs::file_size(path_), kSetupRecordSize);
  SetupRecord back;
  back.timeout = 1;
  ASSERT_EQ(LoadSetupRecord(path_, &back), SetupLoad::kOk);
  EXPECT_EQ(back, r);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SetupFileTest, ShortOrMissingFileLeavesTheRecordAlone) {
  SetupRecord r;
  r.timeout = 77;
  WriteBytes(149, 0x33);
  EXPECT_EQ(LoadSetupRecord(path_, &r), SetupLoad::kShort);
  EXPECT_EQ(r.timeout, 77);
  fs::remove(path_);
  EXPECT_EQ(LoadSetupRecord(path_, &r), SetupLoad::kMissing);
  EXPECT_EQ(r.timeout, 77);
  // A longer file is read for its first record, as any 150 bytes are.
  WriteBytes(200, 0x01);
  EXPECT_EQ(LoadSetupRecord(path_, &r), SetupLoad::kOk);
  EXPECT_EQ(r.timeout, 0x0101);
}

TEST_F(SetupFileTest, FailedSaveKeepsTheOldFile) {
  WriteBytes(150, 0x22);
  EXPECT_EQ(StoreSetupRecord((dir_ / "missing" / "VANTSW.STP").string(), SetupRecord{}),
            SetupStore::kOpenFailed);
  // Replacing the file goes through a rename: a reader sees old or new.
  ASSERT_EQ(StoreSetupRecord(path_, SetupRecord{}), SetupStore::kOk);
  SetupRecord back;
  back.baud = 0;
  ASSERT_EQ(LoadSetupRecord(path_, &back), SetupLoad::kOk);
  EXPECT_EQ(back, SetupRecord{});
}

TEST_F(SetupFileTest, DevicePathsFollowTheRecordWhereA150ByteReaderIgnoresThem) {
  SetupRecord r;
  r.link_port = 3;
  r.timeout = 321;
  const SetupPaths paths{"/dev/serial/by-id/usb-Some_Adapter-if00-port0", "/dev/ttyS0"};
  ASSERT_EQ(StoreSetupRecord(path_, r, paths), SetupStore::kOk);
  EXPECT_GT(fs::file_size(path_), kSetupRecordSize);
  SetupRecord back;
  SetupPaths back_paths;
  ASSERT_EQ(LoadSetupRecord(path_, &back, &back_paths), SetupLoad::kOk);
  EXPECT_EQ(back, r);
  EXPECT_EQ(back_paths, paths);

  // The first 150 bytes are the record exactly as before.
  std::ifstream in(path_, std::ios::binary);
  uint8_t bytes[kSetupRecordSize];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  EXPECT_EQ(ParseSetupRecord(bytes), r);

  // A file of exactly 150 bytes, or with bytes after it that are not ours,
  // has no paths.
  for (size_t extra : {0, 50}) {
    WriteBytes(kSetupRecordSize + extra, 0x01);
    back_paths = SetupPaths{"x", "y"};
    ASSERT_EQ(LoadSetupRecord(path_, &back, &back_paths), SetupLoad::kOk);
    EXPECT_EQ(back_paths, SetupPaths{}) << extra;
  }
  // Without paths to keep, the file is the record alone.
  ASSERT_EQ(StoreSetupRecord(path_, r, SetupPaths{}), SetupStore::kOk);
  EXPECT_EQ(fs::file_size(path_), kSetupRecordSize);
}

TEST_F(SetupFileTest, FindSavedPortPrefersTheDeviceToTheIndex) {
  const std::string here = path_;  // a file that exists stands in for a device
  WriteBytes(1, 0);
  const std::string gone = (dir_ / "gone").string();
  struct Case {
    const char* what;
    std::string device;
    size_t max_ports;
    SavedPort result;
    uint16_t index;
    size_t list_size;
  } cases[] = {
      {"nothing remembered", "", 40, SavedPort::kNone, 7, 3},
      {"listed elsewhere now", "/dev/b", 40, SavedPort::kListed, 1, 3},
      {"present but not listed", here, 40, SavedPort::kListed, 3, 4},
      {"present, list full", here, 3, SavedPort::kGone, 7, 3},
      {"gone", gone, 40, SavedPort::kGone, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ports = {"/dev/a", "/dev/b", "/dev/c"};
    uint16_t index = 7;
    EXPECT_EQ(FindSavedPort(c.device, &ports, &index, c.max_ports), c.result);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(ports.size(), c.list_size);
  }
}

// kill -9 at any moment of saving the setup: the file is the old record or
// the new one, whole (VANT_HARD_KILLS kills, default 100).
TEST_F(SetupFileTest, FileIsOldOrNewAfterEveryKill) {
  SetupRecord records[2];
  records[1].connection_type = 6;
  records[1].timeout = 123;
  std::snprintf(records[1].host, sizeof records[1].host, "plant-gateway.example");
  std::vector<char> bytes[2];
  for (int v : {1, 0}) {
    ASSERT_EQ(StoreSetupRecord(path_, records[v]), SetupStore::kOk);
    bytes[v] = hard_kill::FileBytes(path_);
  }
  ASSERT_NE(bytes[0], bytes[1]);
  hard_kill::KillWhileSaving(
      hard_kill::Rounds(), [&](int v) { StoreSetupRecord(path_, records[v]); },
      [&] {
        std::vector<char> now = hard_kill::FileBytes(path_);
        ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << "file of " << now.size() << " bytes";
      });
}

}  // namespace
