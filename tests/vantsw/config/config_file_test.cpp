/*
 * Tests for reading, writing and deleting configuration files directly, without screens. A file is
 * a two-byte little-endian version followed by SerializeConfig's image, and FileBytes builds that
 * exact byte string so files can be compared whole. Reads accept only version 1001 with at least
 * 5522 bytes and leave the caller's record untouched on every failure. Writes leave the old file
 * and no temporary file behind when they fail. Names match without regard to case, and each
 * FileResult carries a status, a message and whether the file was opened.
 */
#include "vantsw/config/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir_fixture.h"

namespace vantsw::config {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

ModuleConfig Sample() {
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = 2;
  cfg.layout[0] = 0x0233;
  cfg.layout[1] = 0x0102;
  cfg.option1 = 0x21;
  cfg.option2 = 7;
  cfg.map[0] = {513, 10, 2, 0x00FF, 3};
  return cfg;
}

// Puts the low version byte first, then the high one: 1001 is 0x03E9, so the file starts 0xE9,
// 0x03, as the first test checks.
std::string FileBytes(const ModuleConfig& cfg, unsigned version) {
  const ConfigImage img = SerializeConfig(cfg);
  std::string bytes;
  bytes += static_cast<char>(version & 0xFF);
  bytes += static_cast<char>(version >> 8);
  bytes.append(img.begin(), img.end());
  return bytes;
}

class ConfigFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Holds a layout count of 99 and option2 4242, so a test can tell whether a read wrote into it.
  ModuleConfig memory = [] {
    ModuleConfig m = DefaultConfig();
    m.layoutCount = 99;
    m.option2 = 4242;
    return m;
  }();
};

TEST_F(ConfigFileTest, WriteThenReadGivesTheSameRecord) {
  const std::string name = dir.File("PLANT.VTM");
  const FileResult w = WriteConfigFile(name, Sample());
  ASSERT_EQ(w.status, FileStatus::kOk) << w.message;
  const std::string bytes = ReadAll(name);
  // 5522 is the 2 version bytes plus a 5520-byte serialized image.
  ASSERT_EQ(bytes.size(), 5522u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xE9);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x03);
  EXPECT_EQ(bytes, FileBytes(Sample(), 1001));
  const FileResult r = ReadConfigFile(name, memory);
  EXPECT_EQ(r.status, FileStatus::kOk);
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(memory, Sample());
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(ConfigFileTest, BadFilesLeaveTheMemoryCopyWhole) {
  const ModuleConfig before = memory;
  const std::string good = FileBytes(Sample(), 1001);
  // Each case pairs file bytes with the status and exact message a read must give; versions on
  // either side of 1001 and files of 0, 1, 100 and 5521 bytes are all refused.
  const struct {
    const char* what;
    std::string bytes;
    FileStatus status;
    const char* message;
  } cases[] = {
      {"version 1000", FileBytes(Sample(), 1000), FileStatus::kIncompatible,
       "Setup file not compatible. Obtain recent software."},
      {"version 1002", FileBytes(Sample(), 1002), FileStatus::kIncompatible,
       "Setup file not compatible. Obtain recent software."},
      {"100 bytes", good.substr(0, 100), FileStatus::kReadFailed, "Can't read disk file."},
      {"5521 bytes", good.substr(0, 5521), FileStatus::kReadFailed, "Can't read disk file."},
      {"1 byte", good.substr(0, 1), FileStatus::kReadFailed, "Can't read disk file."},
      {"empty", "", FileStatus::kReadFailed, "Can't read disk file."},
  };
  for (const auto& c : cases) {
    WriteAll(dir.File("BAD.VTM"), c.bytes);
    const FileResult r = ReadConfigFile(dir.File("BAD.VTM"), memory);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    // Even the empty and short files count as opened, which separates content failures from
    // kOpenFailed.
    EXPECT_TRUE(r.opened) << c.what;
    EXPECT_EQ(memory, before) << c.what;
  }
}

TEST_F(ConfigFileTest, LongerFileLoadsItsFirst5522Bytes) {
  std::string bytes = FileBytes(Sample(), 1001);
  // 78 bytes are added after the record, giving 5600; the read uses the first 5522 and ignores the
  // rest.
  bytes.append(78, '\x55');
  ASSERT_EQ(bytes.size(), 5600u);
  WriteAll(dir.File("LONG.VTM"), bytes);
  EXPECT_EQ(ReadConfigFile(dir.File("LONG.VTM"), memory).status, FileStatus::kOk);
  EXPECT_EQ(memory, Sample());
}

TEST_F(ConfigFileTest, MissingFileOrDirectoryCannotBeOpened) {
  const ModuleConfig before = memory;
  const std::string missing = dir.File("NONE.VTM");
  FileResult r = ReadConfigFile(missing, memory);
  EXPECT_EQ(r.status, FileStatus::kOpenFailed);
  EXPECT_EQ(r.message, "Can't open file \"" + missing + "\" for read.");
  EXPECT_FALSE(r.opened);

  // A directory with a file's name must not pass as a configuration file for exists, read, write
  // or delete, and delete must leave it in place.
  const std::string folder = dir.File("X.VTM");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  EXPECT_FALSE(ConfigFileExists(folder));
  EXPECT_EQ(ReadConfigFile(folder, memory).status, FileStatus::kOpenFailed);
  r = WriteConfigFile(folder, Sample());
  EXPECT_EQ(r.status, FileStatus::kOpenFailed);
  EXPECT_EQ(r.message, "Can't open file \"" + folder + "\" for write.");
  r = DeleteConfigFile(folder);
  EXPECT_EQ(r.status, FileStatus::kNotFound);
  EXPECT_EQ(r.message, "Can't find file \"" + folder + "\"");
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // A pipe of that name with nobody writing must not hang the read.
  const std::string pipe = dir.File("P.VTM");
  // Opening a FIFO for reading blocks until a writer appears, so the read must refuse it instead
  // of waiting.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(ReadConfigFile(pipe, memory).status, FileStatus::kOpenFailed);
  EXPECT_EQ(WriteConfigFile(pipe, Sample()).status, FileStatus::kOpenFailed);
  EXPECT_EQ(memory, before);
}

TEST_F(ConfigFileTest, NamesMatchWithoutRegardToCase) {
  WriteAll(dir.File("config1.vtm"), FileBytes(Sample(), 1001));
  EXPECT_TRUE(ConfigFileExists(dir.File("CONFIG1.VTM")));
  EXPECT_EQ(ReadConfigFile(dir.File("CONFIG1.VTM"), memory).status, FileStatus::kOk);
  EXPECT_EQ(memory, Sample());

  // Writing the upper-case name replaces the existing file, not a twin.
  ModuleConfig other = Sample();
  other.option2 = 1;
  ASSERT_EQ(WriteConfigFile(dir.File("CONFIG1.VTM"), other).status, FileStatus::kOk);
  EXPECT_EQ(ReadAll(dir.File("config1.vtm")), FileBytes(other, 1001));
  // Fails only if both spellings exist as two different files.
  EXPECT_FALSE(std::filesystem::exists(dir.File("CONFIG1.VTM")) &&
               std::filesystem::exists(dir.File("config1.vtm")) &&
               !std::filesystem::equivalent(dir.File("CONFIG1.VTM"), dir.File("config1.vtm")));

  // A new file is created as typed.
  ASSERT_EQ(WriteConfigFile(dir.File("NEW.VTM"), other).status, FileStatus::kOk);
  // When no name matches, the file takes the case it was given.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("NEW.VTM")));
}

TEST_F(ConfigFileTest, FailedWriteKeepsTheOldFile) {
  const std::string name = dir.File("KEEP.VTM");
  const std::string old = FileBytes(Sample(), 1001);
  WriteAll(name, old);

  // Let the file size limit make the write fail part-way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  // 100 bytes is well below the 5522 a record needs, so the write fails part-way.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileResult r = WriteConfigFile(name, DefaultConfig());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(r.status, FileStatus::kWriteFailed);
  EXPECT_EQ(r.message, "Can't write to disk file.");
  // The old bytes must survive in full, not be truncated by the failed attempt.
  EXPECT_EQ(ReadAll(name), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "the temporary file is removed";
}

TEST_F(ConfigFileTest, PermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  const std::string name = dir.File("LOCKED.VTM");
  WriteAll(name, FileBytes(Sample(), 1001));
  // Mode 0 blocks reading; 0444 below blocks writing to the existing file, and a read-only folder
  // blocks creating a new one.
  chmod(name.c_str(), 0);
  const ModuleConfig before = memory;
  EXPECT_EQ(ReadConfigFile(name, memory).status, FileStatus::kOpenFailed);
  EXPECT_EQ(memory, before);
  chmod(name.c_str(), 0444);
  EXPECT_EQ(WriteConfigFile(name, DefaultConfig()).status, FileStatus::kOpenFailed);
  chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(WriteConfigFile(dir.File("NEW.VTM"), DefaultConfig()).status, FileStatus::kOpenFailed);
  // Gives the folder back its write permission, without which the files inside could not be
  // removed.
  chmod(dir.path().c_str(), 0755);
}

TEST_F(ConfigFileTest, Delete) {
  const std::string gone = dir.File("GONE.VTM");
  FileResult r = DeleteConfigFile(gone);
  EXPECT_EQ(r.status, FileStatus::kNotFound);
  EXPECT_EQ(r.message, "Can't find file \"" + gone + "\"");
  WriteAll(dir.File("old.vtm"), "x");
  // The file on disk is lower case; deleting by the upper-case name removes it.
  r = DeleteConfigFile(dir.File("OLD.VTM"));
  EXPECT_EQ(r.status, FileStatus::kOk) << r.message;
  EXPECT_FALSE(std::filesystem::exists(dir.File("old.vtm")));
}

}  // namespace
}  // namespace vantsw::config
