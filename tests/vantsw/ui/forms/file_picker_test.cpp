#include "vantsw/ui/files/file_picker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console_fixture.h"
#include "temp_dir.h"
#include "vantsw/ui/keys.h"

namespace {

class FilePickerTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    saved_ = PickerSettings().drives;
    PickerSettings().drives = {{"/", "/"}, {"~", home.path()}};
  }
  void TearDown() override {
    PickerSettings().drives = saved_;
    ConsoleTest::TearDown();
  }

  // Runs the picker in `dir` with the scripted keys.
  int Pick(const std::string& dir, const std::string& keys, int showDirectories = 1) {
    ChangeDir cd(dir);
    console.Type(keys);
    int result = FilePicker(12, 34, "*.VTM", name, showDirectories);
    cwdAfter = std::filesystem::current_path().string();
    return result;
  }

  // Runs the picker in the working directory until the keys run out,
  // leaving its list and field on the screen.
  void StopInPicker(const std::string& keys) {
    console.Type(keys);
    try {
      FilePicker(12, 34, "*.VTM", name, 1);
    } catch (const KeyScriptExhausted&) {
    }
  }

  TempDir dir, home;
  std::string name, cwdAfter;
  std::vector<DriveEntry> saved_;
};

TEST_F(FilePickerTest, ListsTheDirectoryInColumns) {
  dir.File("config1.vtm");
  dir.File("config1.bak");
  dir.Dir("plant");
  EXPECT_EQ(Pick(dir.path(), "\x1b"), 0);
  // Nothing is left below row 13 once the picker is gone; look at what it
  // drew by stopping it in the middle instead.
  EXPECT_EQ(console.RowText(14), std::string(80, ' '));

  ChangeDir cd(dir.path());
  try {
    FilePicker(12, 34, "*.VTM", name, 1);
  } catch (const KeyScriptExhausted&) {
  }
  EXPECT_EQ(console.Text(14, 1, 10), "[ parent ]");
  EXPECT_EQ(ShadowStyle(13, 0), 3);  // the cursor entry
  EXPECT_EQ(ShadowStyle(13, 1), 3);
  EXPECT_EQ(ShadowStyle(15, 0), 0);  // a directory: plain brackets,
  EXPECT_EQ(ShadowStyle(15, 1), 2);  // bright name
  EXPECT_EQ(console.Text(15, 2, 8), "CONFIG1 ");
  EXPECT_EQ(console.Text(16, 1, 10), "[PLANT   ]");
  EXPECT_EQ(console.Text(17, 1, 10), "[/       ]");  // drives last
  EXPECT_EQ(console.Text(18, 1, 10), "[~       ]");
  EXPECT_EQ(console.Text(19, 1, 10), std::string(10, ' '));
}

TEST_F(FilePickerTest, ChosenFileOpensWhateverItsCaseOnDisk) {
  dir.File("config1.vtm", "body");
  EXPECT_EQ(Pick(dir.path(), "\x8a\r"), 1);  // Down to CONFIG1, Enter
  EXPECT_EQ(name, "CONFIG1");
  ChangeDir cd(cwdAfter);
  EXPECT_EQ(DiskFileName(name + ".VTM"), "config1.vtm");
}

TEST_F(FilePickerTest, TypedNameIsReturnedEvenWithoutSuchFile) {
  dir.File("config1.vtm");
  EXPECT_EQ(Pick(dir.path(), "\x8anew9\r"), 1);
  EXPECT_EQ(name, "NEW9");
  EXPECT_EQ(Pick(dir.path(), "new-_9.x\r"), 1);  // only A-Z and 0-9 get in
  EXPECT_EQ(name, "NEW9X");
}

TEST_F(FilePickerTest, LongNamesAreShownCutAndReturnedWhole) {
  dir.File("longconfigname.vtm");
  ChangeDir cd(dir.path());
  console.Type("\x8a");
  try {
    FilePicker(12, 34, "*.VTM", name, 1);
  } catch (const KeyScriptExhausted&) {
  }
  EXPECT_EQ(console.Text(15, 2, 8), "LONGCON>");
  EXPECT_EQ(console.Text(12, 34, 8), "LONGCONF");  // the field holds 8

  console.Type("\x8a\r");
  EXPECT_EQ(FilePicker(12, 34, "*.VTM", name, 1), 1);
  EXPECT_EQ(name, "LONGCONFIGNAME");
}

TEST_F(FilePickerTest, NonAsciiNamesShowOneQuestionMarkPerCharacterAndOpenTheRealFile) {
  dir.File("\xC3\x9Cml.vtm");                  // "Üml.vtm" in UTF-8
  dir.File("caf\xC3\xA9-long\xE2\x82\xAC.vtm");  // "café-long€.vtm"
  ChangeDir cd(dir.path());
  StopInPicker("\x8a\x8a");
  EXPECT_EQ(console.Text(15, 2, 8), "CAF?-LO>");  // cut by characters, not bytes
  EXPECT_EQ(console.Text(16, 2, 8), "?ML     ");
  EXPECT_EQ(console.Text(12, 34, 8), "?ML.....");

  // Enter on either returns the real name, which opens the file.
  console.Type("\x8a\r");
  EXPECT_EQ(FilePicker(12, 34, "*.VTM", name, 1), 1);
  EXPECT_EQ(DiskFileName(name + ".VTM"), "caf\xC3\xA9-long\xE2\x82\xAC.vtm");
  console.Type("\x8a\x8a\r");
  EXPECT_EQ(FilePicker(12, 34, "*.VTM", name, 1), 1);
  EXPECT_EQ(DiskFileName(name + ".VTM"), "\xC3\x9Cml.vtm");
}

TEST_F(FilePickerTest, NamesDifferingOnlyInCaseCanEachBeChosen) {
  dir.File("F001.VTM");
  dir.File("f001.vtm");
  dir.File("F002.VTM");
  ChangeDir cd(dir.path());
  StopInPicker("\x8a\x8a");
  EXPECT_EQ(console.Text(15, 2, 8), "F001    ");
  EXPECT_EQ(console.Text(16, 2, 8), "f001    ");
  EXPECT_EQ(console.Text(17, 2, 8), "F002    ");
  EXPECT_EQ(console.Text(12, 34, 8), "f001....");  // the field as listed too

  struct Case {
    const char* keys;
    const char* opens;
  } cases[] = {
      {"\x8a\r", "F001.VTM"},
      {"\x8a\x8a\r", "f001.vtm"},
      {"f001\r", "F001.VTM"},  // typed: any case, the exact one preferred
      {"\x8a\x8a\x8a\r", "F002.VTM"},
  };
  for (const Case& c : cases) {
    console.Type(c.keys);
    EXPECT_EQ(FilePicker(12, 34, "*.VTM", name, 1), 1) << c.keys;
    EXPECT_EQ(DiskFileName(name + ".VTM"), c.opens) << c.keys;
  }
}

TEST_F(FilePickerTest, WalksIntoDirectoriesUpToTheParentAndToDrives) {
  dir.Dir("plant");
  dir.File("plant/line2.vtm");
  home.File("mine.vtm");
  // Down to [PLANT], Enter; then Down to LINE2, Enter.
  EXPECT_EQ(Pick(dir.path(), "\x8a\r\x8a\r"), 1);
  EXPECT_EQ(name, "LINE2");
  EXPECT_EQ(cwdAfter, std::filesystem::canonical(dir / "plant").string());

  // From plant: [ parent ] first, Enter leads back up; Esc still leaves the
  // directory changed.
  EXPECT_EQ(Pick(dir / "plant", "\r\x1b"), 0);
  EXPECT_EQ(cwdAfter, std::filesystem::canonical(dir.path()).string());

  // End goes to the last entry: the home drive.
  EXPECT_EQ(Pick(dir.path(), "\xb2\r\x8a\r"), 1);
  EXPECT_EQ(cwdAfter, std::filesystem::canonical(home.path()).string());
  EXPECT_EQ(name, "MINE");
}

TEST_F(FilePickerTest, PagesOfNinetySixEntries) {
  PickerSettings().drives.clear();
  for (int i = 0; i < 96; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "f%02d.vtm", i);
    dir.File(n);
  }
  // 96 files and the parent make 97: page 1 holds F95 alone; a second
  // Page Down keeps the cursor on it.
  EXPECT_EQ(Pick(dir.path(), "\xba\xba\r"), 1);
  EXPECT_EQ(name, "F95");
  // Page Up goes to the last entry of the previous page.
  EXPECT_EQ(Pick(dir.path(), "\xba\xbb\r"), 1);
  EXPECT_EQ(name, "F94");
  // Right from the last column moves on to the next page.
  EXPECT_EQ(Pick(dir.path(), "\x8d\x8d\x8d\x8d\x8d\x8d\x8d\x8d\r"), 1);
  EXPECT_EQ(name, "F95");
  // Left from the first column of page 1 goes back, same row and column.
  EXPECT_EQ(Pick(dir.path(), "\xba\x8c\x8a\r"), 1);
  EXPECT_EQ(name, "F00");
}

TEST_F(FilePickerTest, WithoutDirectoriesAnEmptyListStillTakesATypedName) {
  EXPECT_EQ(Pick(dir.path(), "\r\x8a\rabc\r", 0), 1);
  EXPECT_EQ(name, "ABC");
}

}  // namespace
