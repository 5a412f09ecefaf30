#include <QSettings>
#include <gtest/gtest.h>

#include <filesystem>

#include "veldt/downloader_model.h"
#include "veldt/qt_settings_store.h"
#include "veldt/recent_files.h"
#include "tests/hard_kill.h"
#include "veldt_fixture.h"

namespace veldt {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { veldt_test::ClearSettings(); }
  void TearDown() override { veldt_test::ClearSettings(); }
  // Writes raw values the way another run (or a hand-edited file) left them.
  static void Put(const char* name, const QVariant& value) {
    QSettings raw(QStringLiteral("Velmora R&D"), QStringLiteral("VELDT"));
    raw.setValue(name, value);
    raw.sync();
  }
};

// kill -9 at any moment of saving the settings at exit: the settings file
// is the old one or the new one, never missing, empty or mixed
// (VANT_HARD_KILLS kills, default 100).
TEST_F(SettingsTest, FileIsOldOrNewAfterEveryKill) {
  VeldtSettings versions[2];
  versions[0].file_path = "/home/u/old.vld";
  versions[1].file_path = "/home/u/a much longer path/to the new firmware.vld";
  versions[1].port_name = "/dev/ttyUSB3";
  versions[1].retries = 9;
  versions[1].prompt = false;
  std::vector<char> bytes[2];
  for (int v : {1, 0}) {
    QtSettingsStore store;
    SaveSettings(store, versions[v]);
    bytes[v] = hard_kill::FileBytes(veldt_test::SettingsFile());
  }
  ASSERT_NE(bytes[0], bytes[1]);
  hard_kill::KillWhileSaving(
      hard_kill::Rounds(),
      [&](int v) {
        QtSettingsStore store;
        SaveSettings(store, versions[v]);
      },
      [&] {
        std::vector<char> now = hard_kill::FileBytes(veldt_test::SettingsFile());
        ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << "file of " << now.size() << " bytes";
      });
}

TEST_F(SettingsTest, FirstStartTakesDefaults) {
  QtSettingsStore store;
  VeldtSettings s = LoadSettings(store);
  EXPECT_EQ(s.file_path, "");
  EXPECT_EQ(s.port_name, "COM1");
  EXPECT_FALSE(s.slow);
  EXPECT_FALSE(s.verbose);
  EXPECT_TRUE(s.prompt);
  EXPECT_EQ(s.retries, 3);
  EXPECT_TRUE(LoadRecentFiles(store).empty());
}

TEST_F(SettingsTest, RoundTripThroughTheSettingsFile) {
  VeldtSettings s;
  s.file_path = "/home/u/fw & co.vld";
  s.port_name = "/dev/ttyUSB0";
  s.slow = true;
  s.verbose = true;
  s.prompt = false;  // Skip Prompts checked at exit
  s.retries = 9;
  {
    QtSettingsStore store;
    SaveSettings(store, s);
    SaveRecentFiles(store, {"/a/one.vld", "/b/two.vld"});
  }
  QSettings raw(QStringLiteral("Velmora R&D"), QStringLiteral("VELDT"));
  EXPECT_EQ(raw.value("Prompt").toInt(), 0);
  EXPECT_EQ(raw.value("Com Port").toString(), "/dev/ttyUSB0");
  EXPECT_EQ(raw.value("FileCount").toInt(), 2);

  QtSettingsStore store;
  VeldtSettings back = LoadSettings(store);
  EXPECT_EQ(back.file_path, s.file_path);
  EXPECT_EQ(back.port_name, s.port_name);
  EXPECT_TRUE(back.slow);
  EXPECT_TRUE(back.verbose);
  EXPECT_FALSE(back.prompt);
  EXPECT_EQ(back.retries, 9);
  EXPECT_EQ(LoadRecentFiles(store), (std::vector<std::string>{"/a/one.vld", "/b/two.vld"}));
}

TEST_F(SettingsTest, StoredValuesOutOfRange) {
  Put("Retries", 1);
  Put("Verbose", "not a number");
  Put("FileCount", 40);
  for (int i = 0; i < 40; ++i) Put(QString("File%1").arg(i).toUtf8().constData(), QString("/f%1").arg(i));
  QtSettingsStore store;
  VeldtSettings s = LoadSettings(store);
  EXPECT_EQ(s.retries, 3);
  EXPECT_FALSE(s.verbose);
  auto files = LoadRecentFiles(store);
  ASSERT_EQ(files.size(), 16u);
  EXPECT_EQ(files.front(), "/f0");
  EXPECT_EQ(files.back(), "/f15");
}

TEST_F(SettingsTest, RecentFileCountLimits) {
  Put("FileCount", -2);
  Put("File0", "/x.vld");
  {
    QtSettingsStore store;
    EXPECT_TRUE(LoadRecentFiles(store).empty());
  }
  // A gap ends the list at the first missing value.
  Put("FileCount", 3);
  Put("File2", "/z.vld");
  QtSettingsStore store;
  EXPECT_EQ(LoadRecentFiles(store), std::vector<std::string>{"/x.vld"});
}

TEST(RecentFiles, AddedOnTopOnceIgnoringCase) {
  std::vector<std::string> files = {"/a/fw.vld.old", "/b/FW.VLD"};
  EXPECT_TRUE(AddRecentFile(files, "/a/fw.vld"));  // a longer name is another file
  EXPECT_FALSE(AddRecentFile(files, "/b/fw.vld"));
  EXPECT_EQ(files, (std::vector<std::string>{"/a/fw.vld", "/a/fw.vld.old", "/b/FW.VLD"}));
}

// Names typed relative to the current folder are kept absolute, so the list
// still points at the file from another folder, and every spelling of one
// file is one entry (an entry an older version stored as typed included).
TEST(RecentFiles, KeptAbsoluteOneEntryPerFile) {
  const std::string cwd = std::filesystem::current_path().string();
  std::vector<std::string> files;
  EXPECT_TRUE(AddRecentFile(files, "fw.vld"));
  EXPECT_EQ(files, std::vector<std::string>{cwd + "/fw.vld"});
  for (const std::string& same :
       std::vector<std::string>{"./fw.vld", "sub/../fw.vld", cwd + "//fw.vld", cwd + "/./fw.vld/"}) {
    EXPECT_FALSE(AddRecentFile(files, same)) << same;
  }
  files = {"old.vld"};
  EXPECT_FALSE(AddRecentFile(files, cwd + "/old.vld"));
  EXPECT_EQ(files.size(), 1u);
}

TEST(DownloaderModel, FileFromTheBoxBecomesAbsoluteSetting) {
  const std::string cwd = std::filesystem::current_path().string();
  DownloaderModel model(VeldtSettings{}, /*auto_start=*/false);
  auto run = model.BeginRun("./images/../fw.vld", "/dev/ttyS1");
  EXPECT_EQ(model.Settings().file_path, cwd + "/fw.vld");
  EXPECT_EQ(run.file, cwd + "/fw.vld");
  model.EndRun(1, run.file);
  EXPECT_EQ(model.RecentFiles(), std::vector<std::string>{cwd + "/fw.vld"});
  // An empty box stays empty: no file chosen is not the current folder.
  model.BeginRun("", "/dev/ttyS1");
  EXPECT_EQ(model.Settings().file_path, "");
}

TEST(DownloaderModel, RetriesAndAutoStart) {
  VeldtSettings s;
  s.file_path = "/cmd/fw.vld";
  s.port_name = "/dev/ttyS1";
  DownloaderModel model(s, /*auto_start=*/true);
  for (auto [text, want] : {std::pair{"1", 3}, {"", 3}, {"12", 12}, {"-4", 3},
                             {"21", 20}, {"99999999999999999999", 20}}) {
    model.SetRetriesFromText(text);
    EXPECT_EQ(model.Settings().retries, want) << text;
  }
  // The auto-started run uses the command line's file and port, not the boxes.
  auto first = model.BeginRun("/box/other.vld", "/dev/ttyS9");
  EXPECT_EQ(first.file, "/cmd/fw.vld");
  EXPECT_EQ(first.port, "/dev/ttyS1");
  auto second = model.BeginRun("/box/other.vld", "/dev/ttyS9");
  EXPECT_EQ(second.file, "/box/other.vld");
  EXPECT_EQ(model.Settings().port_name, "/dev/ttyS9");
  EXPECT_EQ(DownloaderModel::InactiveTitle("/box/other.vld"),
            "other.vld - VR&D Firmware Downloader - 08Aug14");
}

}  // namespace
}  // namespace veldt
