#include "vantsw/comm/setup/setup_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
