#include "vantsw/ui/files/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "vantsw/ui/files/legible_name.h"

namespace {

// "NAME" for files, "[NAME]" for folders, "<NAME>" for drives.
std::vector<std::string> Shown(const std::vector<FileEntry>& list) {
  std::vector<std::string> out;
  for (const FileEntry& e : list) {
    switch (e.kind) {
      case FileEntryKind::kFile: out.push_back(e.name); break;
      case FileEntryKind::kDirectory: out.push_back("[" + e.name + "]"); break;
      case FileEntryKind::kDrive: out.push_back("<" + e.name + ">"); break;
    }
  }
  return out;
}

const std::vector<DriveEntry> kDrives = {{"/", "/"}, {"~", "/home/op"}};

TEST(FileList, MatchesWithoutCaseDropsExtensionsAndPutsDrivesLast) {
  TempDir t;
  t.File("config1.vtm");
  t.File("CONFIG1.BAK");
  t.File("Zeta.Vtm");
  t.File("my.plant.vtm");
  t.File("noext");
  t.File(".hidden.vtm");
  t.Dir("sub");
  t.Dir(".cache");
  std::vector<FileEntry> list = BuildFileList(t.path(), "*.VTM", 1, kDrives);
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"[..]", "CONFIG1", "MY.PLANT", "[SUB]",
                                                   "ZETA", "</>", "<~>"}));
  EXPECT_EQ(list[1].target, "config1.vtm");  // the name to open, as on disk
  EXPECT_EQ(list[6].target, "/home/op");
}

TEST(FileList, WithoutDirectoriesOnlyMatchingFiles) {
  TempDir t;
  t.File("a.vtm");
  t.Dir("sub.vtm");
  EXPECT_EQ(Shown(BuildFileList(t.path(), "*.VTM", 0, kDrives)),
            (std::vector<std::string>{"A"}));
}

TEST(FileList, ParentFirstEvenBeforeLowerBytesAndNoParentAtRoot) {
  TempDir t;
  t.File("!a.vtm");
  t.File("long-configuration-name.vtm");
  std::vector<FileEntry> list = BuildFileList(t.path(), "*.VTM", 1, {});
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"[..]", "!A", "LONG-CONFIGURATION-NAME"}));

  for (const FileEntry& e : BuildFileList("/", "*.VTM", 1, {}))
    EXPECT_NE(e.name, "..");
}

TEST(FileList, UnreadableDirectoryGivesJustTheDrives) {
  EXPECT_EQ(Shown(BuildFileList("/no/such/folder", "*", 1, kDrives)),
            (std::vector<std::string>{"</>", "<~>"}));
}

TEST(FileList, NamesDifferingOnlyInCaseAreEachListedInTheirOwnCase) {
  TempDir t;
  t.File("Plant.vtm");
  t.File("PLANT.VTM");
  t.File("plant.Vtm");
  t.File("other.vtm");
  t.File("a.VTM");  // differ only in the extension's case: the name
  t.File("a.vtm");  // returned cannot tell them apart
  t.Dir("Sub");
  t.Dir("SUB");
  std::vector<FileEntry> list = BuildFileList(t.path(), "*.VTM", 1, {});
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"[..]", "a", "OTHER", "PLANT", "Plant",
                                                   "plant", "[SUB]", "[Sub]"}));
  // Each listed name leads back to its own file.
  ChangeDir cd(t.path());
  for (const FileEntry& e : list) {
    if (e.kind == FileEntryKind::kFile) {
      EXPECT_EQ(DiskFileName(e.name + ".VTM"), e.target);
    }
  }
}

TEST(LegibleName, EachNonAsciiCharacterShowsAsOneQuestionMark) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"PLANT-1_A.B", "PLANT-1_A.B"},      // ASCII as it is
      {"\xC3\x9CML", "?ML"},               // U with diaeresis: two bytes
      {"A\xE2\x82\xAC\xF0\x9F\x98\x80Z", "A??Z"},  // three and four bytes
      {"CAF\xE9", "CAF?"},                // Latin-1, cut short at the end
      {"\xE9T\xE9", "?T?"},               // cut short before ASCII
      {"\x80\xBFX", "??X"},               // stray continuation bytes
  };
  for (const Case& c : cases) EXPECT_EQ(LegibleName(c.name), c.shown) << c.shown;
}

TEST(DiskFileName, FindsTheNameOnDiskWhateverItsCase) {
  TempDir t;
  t.File("config1.vtm");
  t.File("Exact.VTM");
  struct Case {
    std::string asked, want;
  } cases[] = {
      {t / "CONFIG1.VTM", t / "config1.vtm"},
      {t / "Exact.VTM", t / "Exact.VTM"},
      {t / "NEW.VTM", t / "NEW.VTM"},  // created as typed
      {"/no/such/dir/X.VTM", "/no/such/dir/X.VTM"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiskFileName(c.asked), c.want);

  // Of names alike but for case the one with the asked name part wins,
  // whatever the order of the directory; else the first in byte order.
  t.File("f001.vtm");
  t.File("F001.vtm");
  t.File("x.vtm");
  t.File("X.Vtm");
  cases[0] = {t / "f001.VTM", t / "f001.vtm"};
  cases[1] = {t / "F001.VTM", t / "F001.vtm"};
  cases[2] = {t / "X.VTM", t / "X.Vtm"};
  cases[3] = {t / "x.VTM", t / "x.vtm"};
  for (const Case& c : cases) EXPECT_EQ(DiskFileName(c.asked), c.want);

  ChangeDir cd(t.path());
  EXPECT_EQ(DiskFileName("CONFIG1.VTM"), "config1.vtm");
}

}  // namespace
