/*
 * Checks the loader's image-file code on images that the fixture's FirmwareImage and CpldFile
 * build and TempDir writes to disk. ReadImageHeader opens a file and parses its 48-byte header.
 * ImageNeedsKey and CheckImageBlocks then work on that opened ImageFile, so every check of theirs
 * comes after a successful read. DateToLong, DescribeFile, CheckModuleType and ApplyLogMessage are
 * tested alone, on tables of inputs with their expected texts or values. The last test cuts one
 * image at many lengths and checks that each piece is either read or refused with a message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/loader/image_file.h"
#include "common/loader/progress_log.h"
#include "loader_fixture.h"

using namespace loader;
using namespace loader_test;

TEST(DateToLong, Table) {
  struct Case {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"08Aug14", 0x07DE0708},
      {"09Aug14", 0x07DE0709},
      {"31Dec99", 2099u * 65536 + 11 * 256 + 31},
      {"01jan00", 2000u * 65536 + 0 * 256 + 1},
      {"15Mar1998", 1998u * 65536 + 2 * 256 + 15},
      {"15Mar1949", 2949u * 65536 + 2 * 256 + 15},  // below 1950: wraps
      {"VNT 05May21 build 3", 2021u * 65536 + 4 * 256 + 5},
      {"12feb14abc", 2014u * 65536 + 1 * 256 + 12},
      // January's neighbours are not digits, so February is used.
      {"abjan1 12feb14", 2014u * 65536 + 1 * 256 + 12},
      {"Aug14", 0},        // nothing before the month
      {"8Aug14", 0},       // one digit before it
      {"08Aug1", 0},       // one digit after it
      {"no date here", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(DateToLong(&text), c.expected) << c.text;
  }
  // Because the year sits in the top bits, comparing the packed values orders the dates.
  std::string a = "07Aug14", b = "10Aug14", lower = "08AUG14";
  EXPECT_LT(DateToLong(&a), DateToLong(&b));
  DateToLong(&lower);
  EXPECT_EQ(lower, "08aug14");  // lower-cased in place
}

TEST(ImageHeader, FieldsAndDamagedTexts) {
  auto bytes = FirmwareImage("ABC", "08Aug14", {});
  ImageHeader h;
  std::string error;
  ASSERT_TRUE(ParseImageHeader(bytes.data(), &h, &error));
  EXPECT_TRUE(h.IsFirmware());
  EXPECT_EQ(h.module_type, "ABC");
  EXPECT_EQ(h.revision, "08Aug14");

  auto no_end = bytes;
  // Bytes 4 to 23 are the module type field. Filling all of them leaves no terminator, so the
  // header is refused.
  std::fill(no_end.begin() + 4, no_end.begin() + 24, 'A');
  EXPECT_FALSE(ParseImageHeader(no_end.data(), &h, &error));
  EXPECT_NE(error.find("module type"), std::string::npos);

  auto cpld = CpldFile("ABC", -2, "VU07", {0});
  ASSERT_TRUE(ParseImageHeader(cpld.data(), &h, &error));
  EXPECT_TRUE(h.IsCpld());
  EXPECT_EQ(h.usercode_index, -2);
  EXPECT_EQ(h.usercode, "VU07");
  // Bytes 25 to 43 are the CPLD usercode field. Filled with no terminator, it too is refused.
  std::fill(cpld.begin() + 25, cpld.begin() + 44, 'U');
  EXPECT_FALSE(ParseImageHeader(cpld.data(), &h, &error));
}

TEST(ImageHeader, ReadMessages) {
  TempDir dir;
  ImageFile file;
  std::string error;
  EXPECT_FALSE(file.ReadImageHeader("", &error));
  EXPECT_EQ(error, "Unable to open input file \"\"");
  std::string missing = dir.path() + "/missing.vld";
  EXPECT_FALSE(file.ReadImageHeader(missing, &error));
  EXPECT_EQ(error, "Unable to open input file \"" + missing + "\"");

  auto good = FirmwareImage("ABC", "08Aug14", {});
  // Forty-seven bytes are one short of the 48-byte header, so this gives a read error, not an open
  // error.
  std::string short_file = dir.Write("short.vld", {good.begin(), good.begin() + 47});
  EXPECT_FALSE(file.ReadImageHeader(short_file, &error));
  EXPECT_EQ(error, "Unable to read input file \"" + short_file + "\"");

  auto bad_magic = good;
  bad_magic[0] ^= 1;
  std::string other = dir.Write("other.vld", bad_magic);
  EXPECT_FALSE(file.ReadImageHeader(other, &error));
  EXPECT_EQ(error, "File \"" + other + "\" is not compatible with this program.");
  // A refused header leaves the ImageFile closed.
  EXPECT_FALSE(file.IsOpen());

  EXPECT_TRUE(file.ReadImageHeader(dir.Write("good.vld", good), &error));

  // A named pipe would block the open until some writer came along.
  std::string fifo = dir.path() + "/pipe.vld";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO must be refused as unreadable rather than left waiting for a writer to open it.
  EXPECT_FALSE(file.ReadImageHeader(fifo, &error));
  EXPECT_EQ(error, "Unable to read input file \"" + fifo + "\"");
  EXPECT_EQ(DescribeFile(fifo).text, "Bad file");
}

TEST(ImageFile, EmbeddedRevisionDecidesTheKey) {
  TempDir dir;
  auto data = Pattern(1100);
  auto with_revision = [&](const std::string& seven) {
    auto d = data;
    for (size_t i = 0; i < 7; ++i) {
      d[0x400 + 2 * i] = static_cast<uint8_t>(seven[i]);
      // Only the low byte of each word holds the revision. Setting the high bytes to 0xEE shows
      // that they take no part in the comparison.
      d[0x400 + 2 * i + 1] = 0xEE;  // high bytes are not compared
    }
    return d;
  };
  ImageFile file;
  std::string error;
  ASSERT_TRUE(file.ReadImageHeader(
      dir.Write("plain.vld", FirmwareImage("ABC", "08Aug14", {{0, with_revision("08Aug14")}})),
      &error));
  EXPECT_EQ(ImageNeedsKey(file), KeyCheck::Plain);
  ASSERT_TRUE(file.ReadImageHeader(
      dir.Write("keyed.vld", FirmwareImage("ABC", "08Aug14", {{0, with_revision("08Aug15")}})),
      &error));
  EXPECT_EQ(ImageNeedsKey(file), KeyCheck::NeedsKey);
  // 1093 bytes: one short of the embedded revision's end.
  auto image = FirmwareImage("ABC", "08Aug14", {{0, Pattern(1093 - 56)}});
  ASSERT_EQ(image.size(), 1093u);
  ASSERT_TRUE(file.ReadImageHeader(dir.Write("short.vld", image), &error));
  EXPECT_EQ(ImageNeedsKey(file), KeyCheck::NoEmbedded);
}

TEST(ImageFile, BlockWalkRefusesDamage) {
  TempDir dir;
  ImageFile file;
  std::string error;
  int blocks = -1;

  auto two = FirmwareImage("ABC", "08Aug14", {{0x1000, Pattern(20)}, {0x2000, Pattern(3)}});
  auto trailing = two;
  // Five trailing bytes are fewer than the 8 of a block header, so they are ignored and the walk
  // still counts two blocks.
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});  // less than a block header
  ASSERT_TRUE(file.ReadImageHeader(dir.Write("t.vld", trailing), &error));
  EXPECT_TRUE(CheckImageBlocks(file, &blocks, &error));
  EXPECT_EQ(blocks, 2);

  auto too_long = two;
  // Offset 48 + 8 + 20 + 4 is byte 4 of the second block's header (after the header, the first
  // block's header and its 20 data bytes). Setting it to 4 makes that block claim 4 bytes where 3
  // remain.
  too_long[48 + 8 + 20 + 4] = 4;  // the second block claims 4 bytes, 3 remain
  ASSERT_TRUE(file.ReadImageHeader(dir.Write("l.vld", too_long), &error));
  EXPECT_FALSE(CheckImageBlocks(file, &blocks, &error));
  EXPECT_NE(error.find("block 2"), std::string::npos) << error;

  // The 8 bytes starting at 0xFFFFFC run past address 0xFFFFFF, so the block is refused even
  // though its data is all in the file.
  auto huge = FirmwareImage("ABC", "08Aug14", {{0xFFFFFC, Pattern(8)}});
  ASSERT_TRUE(file.ReadImageHeader(dir.Write("h.vld", huge), &error));
  EXPECT_FALSE(CheckImageBlocks(file, &blocks, &error));
}

TEST(ImageFile, DescribeFile) {
  TempDir dir;
  EXPECT_EQ(DescribeFile("").text, "Bad file");
  EXPECT_EQ(DescribeFile(dir.path() + "/none").text, "Bad file");
  auto fw = FirmwareImage("ABC", "08Aug14", {});
  // A firmware file is shown by its revision and has no usercode index. A CPLD file is shown by
  // its usercode and index.
  EXPECT_EQ(DescribeFile(dir.Write("fw.vld", fw)).text, "08Aug14");
  EXPECT_FALSE(DescribeFile(dir.Write("fw.vld", fw)).usercode_index);
  auto cpld = DescribeFile(dir.Write("c.vld", CpldFile("ABC", 3, "VU07", {0})));
  EXPECT_EQ(cpld.text, "VU07");
  EXPECT_EQ(cpld.usercode_index, 3);
  fw[3] = 0;
  // Changing byte 3 changes the magic number, and only a file long enough for a header is reported
  // as "Bad magic number".
  EXPECT_EQ(DescribeFile(dir.Write("m.vld", fw)).text, "Bad magic number");
  fw.resize(30);
  EXPECT_EQ(DescribeFile(dir.Write("s.vld", fw)).text, "Bad file");
}

TEST(ImageFile, ModuleTypeMustMatchExactly) {
  ImageHeader h;
  h.module_type = "ABC";
  EXPECT_TRUE(CheckModuleType(h, "ABC"));
  // The match is exact: a trailing blank, a change of letter case or a shorter name all fail.
  EXPECT_FALSE(CheckModuleType(h, "ABC "));
  EXPECT_FALSE(CheckModuleType(h, "abc"));
  EXPECT_FALSE(CheckModuleType(h, "AB"));
}

TEST(ProgressLog, NewestOnTopAndReplacingLines) {
  std::string log;
  log = ApplyLogMessage(log, "Erasing...", false);
  // Each message goes on top and is followed by "\r\n". A message that starts with "\r\n" leaves
  // an empty top line.
  log = ApplyLogMessage(log, "\r\nBlock 1:    300 bytes at 001000", false);
  EXPECT_EQ(log, "\r\nBlock 1:    300 bytes at 001000\r\nErasing...\r\n");
  // The block line left an empty top line; progress fills it and then
  // replaces itself.
  log = ApplyLogMessage(log, "Write: 001000   0% done", true);
  log = ApplyLogMessage(log, "Write: 001080  42% done", true);
  EXPECT_EQ(log, "Write: 001080  42% done\r\nBlock 1:    300 bytes at 001000\r\n"
                 "Erasing...\r\n");
  // Text without a line break (the window's "Cancelling...") is kept.
  EXPECT_EQ(ApplyLogMessage("Cancelling...", "Write: 001000   0% done", true),
            "Write: 001000   0% done\r\nCancelling...");
  std::string big(5000, 'x');
  // An old log that is too long is cut to kLogKeep characters, below the new "m" and its "\r\n".
  EXPECT_EQ(ApplyLogMessage(big, "m", false).size(), 1 + 2 + kLogKeep);
}

// Every truncation of a valid image either reads or is refused with a
// message; none reads past the data (the sanitizers watch).
TEST(ImageFile, EveryTruncationHasAnOutcome) {
  TempDir dir;
  auto data = Pattern(1100);
  auto image = FirmwareImage("ABC", "08Aug14", {{0x1000, data}, {0x3000, Pattern(20)}});
  std::vector<size_t> lengths;
  // Only lengths near the boundaries are tried: inside the header and the first block header
  // (below 70), just before the embedded revision's end (1081 to 1099), and from just before the
  // end of the first block to the full length (above 1140).
  for (size_t len = 0; len <= image.size(); ++len)
    if (len < 70 || (len > 1080 && len < 1100) || len > 1140) lengths.push_back(len);
  for (size_t len : lengths) {
    std::string path = dir.Write("cut.vld", {image.begin(), image.begin() + len});
    ImageFile file;
    std::string error;
    if (!file.ReadImageHeader(path, &error)) {
      EXPECT_LT(len, 48u);
      EXPECT_EQ(error, "Unable to read input file \"" + path + "\"");
      continue;
    }
    KeyCheck key = ImageNeedsKey(file);
    // The key check finds no embedded revision for any cut shorter than 1094 bytes, where that
    // revision ends.
    EXPECT_EQ(key == KeyCheck::NoEmbedded, len < 1094u) << len;
    int blocks = 0;
    // The blocks pass only when the cut ends on a block boundary: the full 1184 bytes, or 1156
    // just after the first block. They also pass when fewer than 8 bytes follow 1156, or when no
    // whole block header is left (below 56).
    bool whole = len == image.size() || len == 48 + 8 + 1100 ||
                 (len > 48 + 8 + 1100 && len < 48 + 8 + 1100 + 8) || len < 56;
    EXPECT_EQ(CheckImageBlocks(file, &blocks, &error), whole) << len;
  }
}
