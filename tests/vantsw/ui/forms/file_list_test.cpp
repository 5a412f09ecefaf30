#include "vantsw/ui/files/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"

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

TEST(FileList, NamesDifferingOnlyInCaseAreListedOnce) {
  TempDir t;
  t.File("Plant.vtm");
  t.File("PLANT.VTM");
  EXPECT_EQ(Shown(BuildFileList(t.path(), "*.VTM", 0, {})), (std::vector<std::string>{"PLANT"}));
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

  ChangeDir cd(t.path());
  EXPECT_EQ(DiskFileName("CONFIG1.VTM"), "config1.vtm");
}

}  // namespace
