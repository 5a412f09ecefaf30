/*
 * Checks PrintOutputFile, which opens an output name and then writes a whole print in one
 * WriteAndClose call; both return 1 on success and 0 otherwise. Ordinary files are replaced whole,
 * keeping their permission bits and any symbolic link. Pipes are written straight through and
 * never replaced. Each test runs in a fresh WorkingFolder, whose Listing proves that no extra
 * files are left behind.
 */
#include "vantsw/ui/print/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "print_fixture.h"

class OutputFileTest : public ::testing::Test {
 protected:
  void Write(const fs::path& file, const std::string& body) { std::ofstream(file, std::ios::binary) << body; }
  WorkingFolder folder;
};

TEST_F(OutputFileTest, FileIsReplacedWholeKeepingItsPermissions) {
  Write("P.TXT", "old print");
  chmod("P.TXT", 0640);
  PrintOutputFile out;
  ASSERT_EQ(out.Open("P.TXT"), 1);
  EXPECT_EQ(ReadWhole("P.TXT"), "old print");  // nothing lost before the write
  ASSERT_EQ(out.WriteAndClose("new"), 1);
  EXPECT_EQ(ReadWhole("P.TXT"), "new");
  struct stat st {};
  ASSERT_EQ(stat("P.TXT", &st), 0);
  // Masking with 07777 drops the file-type bits, so only the permissions set by chmod are
  // compared.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Listing(), "P.TXT");
}

TEST_F(OutputFileTest, OutputOpenedButNotWrittenLeavesTheFileAndNoLeftovers) {
  Write("P.TXT", "old print");
  {
    PrintOutputFile out;
    ASSERT_EQ(out.Open("P.TXT"), 1);
  }
  {
    PrintOutputFile out;
    ASSERT_EQ(out.Open("NEW.TXT"), 1);
  }
  EXPECT_EQ(ReadWhole("P.TXT"), "old print");
  EXPECT_EQ(folder.Listing(), "P.TXT");
}

TEST_F(OutputFileTest, LinkedFileIsUpdatedAndTheLinkKept) {
  Write("REAL.TXT", "old");
  fs::create_symlink("REAL.TXT", "LINK.TXT");
  PrintOutputFile out;
  ASSERT_EQ(out.Open("LINK.TXT"), 1);
  ASSERT_EQ(out.WriteAndClose("new"), 1);
  EXPECT_TRUE(fs::is_symlink("LINK.TXT"));
  EXPECT_EQ(ReadWhole("REAL.TXT"), "new");
}

TEST_F(OutputFileTest, NamesThatCannotBeWrittenAreRefused) {
  fs::create_directory("SUB");
  mkfifo("UNREAD", 0600);  // a pipe nobody reads: refused, not waited on
  // An empty name, a folder with or without a slash, a path through a missing folder and a FIFO
  // with no reader all fail at Open. WriteAndClose after a failed Open also returns 0.
  for (const char* name : {"", "SUB", "SUB/", "MISSING/P.TXT", "UNREAD"}) {
    PrintOutputFile out;
    EXPECT_EQ(out.Open(name), 0) << '"' << name << '"';
    EXPECT_EQ(out.WriteAndClose("x"), 0) << '"' << name << '"';
  }
  EXPECT_EQ(folder.Listing(), "SUB UNREAD");
  EXPECT_TRUE(fs::is_empty("SUB"));
}

TEST_F(OutputFileTest, DeviceOrPipeIsWrittenStraightThrough) {
  ASSERT_EQ(mkfifo("PRINTER", 0600), 0);
  // The reader is opened non-blocking first, so the writer's open finds a reader. Both 7-byte
  // pages then arrive in one read of 14 bytes.
  const int reader = open("PRINTER", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const char* page : {"page 1\f", "page 2\f"}) {
    PrintOutputFile out;
    ASSERT_EQ(out.Open("PRINTER"), 1);
    ASSERT_EQ(out.WriteAndClose(page), 1);
  }
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got - 1), 14);
  EXPECT_STREQ(got, "page 1\fpage 2\f");  // appended, nothing replaced
  close(reader);
  EXPECT_EQ(fs::status("PRINTER").type(), fs::file_type::fifo);
  EXPECT_EQ(folder.Listing(), "PRINTER");
}
