// Configurations as text: every record survives the trip to text and back
// byte for byte, and a faulty text is refused with its line number.
#include "vantsw/config/config_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir_fixture.h"
#include "vantsw/config/config_file.h"
#include "vantsw/config/config_text_file.h"
#include "vantsw/config/map_table.h"

namespace vantsw::config {
namespace {

// The count is the number of words given; layout words past it keep their DefaultConfig values.
ModuleConfig WithLayout(std::vector<std::uint16_t> words) {
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = static_cast<std::uint16_t>(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) cfg.layout[i] = words[i];
  return cfg;
}

// One device of every class, direction and disable setting, widths with and
// without a length code of their own, and bit 15 set once.
ModuleConfig EveryDeviceClass() {
  std::vector<std::uint16_t> words;
  const std::uint16_t ids[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x21, 0x33, 0x42, 0x53, 0x81,
                               0x92, 0xC0, 0xC1, 0xD2, 0xD3, 0xE3, 0xF0};
  int n = 0;
  for (std::uint16_t id : ids) {
    const std::uint16_t code = static_cast<std::uint16_t>(n % 24);  // 8-13, 16, 17 have no width
    // ID in the low byte, length code in bits 8-12, disable setting in bits 13-14; for n = 16 the
    // ID 0xF0 gives 0xF0 | 0x1000 | 0 = 0x10F0.
    words.push_back(static_cast<std::uint16_t>(id | (code << 8) | ((n % 4) << 13)));
    ++n;
  }
  words.push_back(0x8000 | 0x0102);
  words.push_back(0x1F33);  // length code 31
  return WithLayout(words);
}

// 500 live entries with every form the bits column takes: all, none,
// pictures, and rotations beyond 15 as a record may hold them.
ModuleConfig FullMap() {
  ModuleConfig cfg = DefaultConfig();
  const std::uint16_t masks[] = {0x0000, 0xFFFF, 0x00FF, 0x8001, 0x7FFE, 0x1234};
  // Every entry has non-zero FROM, TO and COUNT, so all kMapMax are live; for i = 499 this gives
  // {500, 1012, 3, 0xFFFF, 19}.
  for (int i = 0; i < kMapMax; ++i) {
    cfg.map[i] = MapEntry{static_cast<std::uint16_t>(1 + i), static_cast<std::uint16_t>(769 + i % 256),
                          static_cast<std::uint16_t>(1 + i % 7), masks[i % 6],
                          static_cast<std::uint16_t>(i % 20)};
  }
  return cfg;
}

// Words no screen of this program writes, which a file from elsewhere may
// still hold: unnamed option bits, the other 9600 baud indices, a layout
// count beyond 256, words past the count and past the end of the map.
ModuleConfig OddRecord() {
  ModuleConfig cfg = EveryDeviceClass();
  cfg.option1 = 0xFFFF;
  cfg.option2 = 65535;
  cfg.option3 = 0xFFFE;  // baud index 14
  cfg.layout[200] = 0x0101;
  cfg.layout[255] = 0xFFFF;
  cfg.map[0] = MapEntry{10, 800, 4, 0, 0};
  cfg.map[1] = MapEntry{5, 0, 3, 0xF0F0, 2};  // ends the map, yet not all zero
  cfg.map[499] = MapEntry{0, 0, 0, 0, 1};
  return cfg;
}

ModuleConfig CountAbove256() {
  ModuleConfig cfg = DefaultConfig();
  cfg.layoutCount = 300;
  // All kLayoutMax words are filled, while the count of 300 is more than the array holds.
  for (int i = 0; i < kLayoutMax; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x0102 + i);
  return cfg;
}

ModuleConfig ZeroRecord() { return ModuleConfig{}; }  // baud index 0

ModuleConfig OtherBaud(std::uint16_t index) {
  ModuleConfig cfg = DefaultConfig();
  // Keeps the upper byte at 0x03 and puts the baud index in the low bits, so only the index
  // differs between cases.
  cfg.option3 = static_cast<std::uint16_t>(0x0300 | index);
  cfg.option1 = 0x007F;
  return cfg;
}

TEST(ConfigText, EveryRecordRoundTripsByteForByte) {
  const struct {
    const char* name;
    ModuleConfig cfg;
  } cases[] = {
      {"default", DefaultConfig()},         {"all zero", ZeroRecord()},
      {"every device class", EveryDeviceClass()}, {"full map", FullMap()},
      {"odd words", OddRecord()},           {"count above 256", CountAbove256()},
      {"baud index 10", OtherBaud(10)},     {"baud index 11", OtherBaud(11)},
      {"baud 19200", OtherBaud(15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ConfigToText(c.cfg);
    ModuleConfig back;
    back.option2 = 4711;  // proves every word is set by the parse
    std::string error;
    ASSERT_TRUE(ConfigFromText(text, &back, &error)) << error << "\n" << text;
    // Comparing serialized images covers words the text might not show directly, such as layout
    // words past the count.
    EXPECT_EQ(SerializeConfig(back), SerializeConfig(c.cfg));
    // Converting the parsed record again must give the same text, so the output is stable.
    EXPECT_EQ(ConfigToText(back), text);
  }
}

TEST(ConfigText, ReadsAsTheScreensSayIt) {
  ModuleConfig cfg = WithLayout({0x0102, 0x6233, 0x1008});
  cfg.option1 = 0x0021;  // outputs disabled, no auto restart
  cfg.map[0] = MapEntry{10, 800, 4, 0, 0};
  cfg.map[1] = MapEntry{513, 20, 2, 0x8001, 3};
  const std::string text = ConfigToText(cfg);
  // The disable column reads NONE, LOCAL, REMOTE and BOTH for values 0 to 3 in bits 13-14: 0x6233
  // has 3 there and prints BOTH.
  for (const char* line : {
           "disable-outputs              YES\n",
           "auto-restart                 NO\n",
           "stop-plc-on-error            YES\n",
           "serial-baud-rate             9600\n",
           "device  0x02        1  NONE    # Digital remote bus input 16 points\n",
           "device  0x33        2  BOTH    # Analog remote bus I/O 2 words\n",
           "device  0x08  code:16  NONE    # Bus terminal unknown width\n",
           "map     10    800      4  all                0  # PLC OUT -> IBS OUT\n",
           "map    513     20      2  -54321098765432-   3  # IBS IN -> PLC IN\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(ConfigText, MaskFormsAndHandWrittenTextAreRead) {
  const std::string text =
      "# hand-written\n"
      "vant-configuration 1\n"
      "auto-reconfigure yes   # values in any case\n"
      "serial-baud-rate 19200\n"
      "device 2 8 remote\n"
      "map 1 513 1 all 0\n"
      "map 2 514 1 none 0\n"
      "map 3 515 1 0x00F0 0\n"
      "map 4 516 1 NNNNYYYYYYYYYYYN 0\n"
      "map 5 517 1 ----------------- 0\n"
      "end\n";
  ModuleConfig cfg;
  std::string error;
  // The last picture has 17 characters.
  EXPECT_FALSE(ConfigFromText(text, &cfg, &error));
  EXPECT_EQ(error.rfind("line 10: expected map", 0), 0u) << error;

  std::string fixed = text;
  // Replaces the 17 dashes and the space after them, 18 characters, with a 16-digit picture and a
  // space.
  fixed.replace(fixed.find("----------------- "), 18, "6543210987654321 ");
  ASSERT_TRUE(ConfigFromText(fixed, &cfg, &error)) << error;
  EXPECT_EQ(cfg.option1, 0x0002);
  EXPECT_EQ(cfg.option3, 15);
  EXPECT_EQ(cfg.layoutCount, 1);
  // Splits into ID 0x02, length code 6 in bits 8-12 and disable value 2 (REMOTE) in bits 13-14.
  EXPECT_EQ(cfg.layout[0], 0x4602);
  // "all" gives 0 and "none" 0xFFFF; in a picture each N marks a set bit, so NNNNYYYYYYYYYYYN is
  // 0xF001, and the full digit picture has no dashes and gives 0.
  const std::uint16_t masks[] = {0x0000, 0xFFFF, 0x00F0, 0xF001, 0x0000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cfg.map[i].mask, masks[i]) << i;
  // All five entries count as live here because each has non-zero FROM, TO and COUNT.
  EXPECT_EQ(MapLength(cfg.map), 5);
}

TEST(ConfigText, BadTextIsRefusedWithItsLine) {
  const std::string head = "vant-configuration 1\n";
  const struct {
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"", 1, "expected \"vant-configuration 1\""},
      {"vant-configuration 2\nend\n", 1, "expected \"vant-configuration 1\""},
      {std::string("\xE9\x03\x00\x00", 4), 1, "expected text, found a NUL byte"},
      {head + "disable-outputs MAYBE\nend\n", 2, "expected NO or YES after disable-outputs"},
      {head + "disable-outputs\nend\n", 2, "expected a value after disable-outputs"},
      {head + "auto-restart NO\nauto-restart YES\nend\n", 3, "auto-restart given twice"},
      {head + "crc-errors-to-halt 65536\nend\n", 2, "expected a number from 0 to 65535"},
      {head + "serial-baud-rate 9601\nend\n", 2, "expected a baud rate"},
      {head + "option1-other-bits 0x0001\nend\n", 2, "expected a number within 0xFF80"},
      {head + "colour blue\nend\n", 2, "expected an option name, device, map or end"},
      {head + "colour blue green\nend\n", 2, "expected an option name, device, map or end"},
      {head + "auto-restart YES NO\nend\n", 2, "expected one value after auto-restart"},
      {head + "device 0x100 1 NONE\nend\n", 2, "expected a device ID"},
      {head + "device 0x02 11 NONE\nend\n", 2, "expected a width in words"},
      {head + "device 0x02 code:32 NONE\nend\n", 2, "expected a width in words"},
      {head + "device 0x02 1 SOME\nend\n", 2, "expected NONE, LOCAL, REMOTE or BOTH"},
      {head + "device 0x02 1\nend\n", 2, "expected device ID WORDS DISABLE"},
      {head + "device 2 1 NONE\nlayout-count 0\nend\n", 3, "expected layout-count N"},
      {head + "device 2 1 NONE\nspare-device 1 0x0102\nend\n", 3, "expected spare-device N WORD with N from 2"},
      {head + "spare-device 5 1\ndevice 2 1 NONE\nend\n", 3, "expected device lines before"},
      {head + "map 10 800 0 all 0\nend\n", 2, "expected non-zero FROM, TO and COUNT"},
      {head + "map 10 800 4 all\nend\n", 2, "expected map FROM TO COUNT BITS ROTATE"},
      {head + "map 10 800 4 0x10000 0\nend\n", 2, "expected map FROM TO COUNT BITS ROTATE"},
      {head + "map 10 800 4 all 0\nspare-map 2 1 2 3 all 0\nend\n", 3, "expected a zero FROM, TO or COUNT"},
      {head + "spare-map 3 1 0 0 all 0\nmap 10 800 4 all 0\nend\n", 3, "expected map lines before spare-map"},
      {head + "map 10 800 4 all 0\n", 3, "expected end as the last line"},
      {head + "end\nmap 10 800 4 all 0\n", 3, "expected nothing after end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ModuleConfig cfg = DefaultConfig();
    // A marker value: any refused text must leave it unchanged, proving parsing works on a copy
    // until the end.
    cfg.option2 = 77;
    std::string error;
    EXPECT_FALSE(ConfigFromText(c.text, &cfg, &error));
    EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(cfg.option2, 77) << "a refused text changed the record";
  }
}

TEST(ConfigText, TooManyDevicesAndEntriesAreRefused) {
  std::string text = "vant-configuration 1\n";
  for (int i = 0; i < 257; ++i) text += "device 2 1 NONE\n";
  ModuleConfig cfg;
  std::string error;
  EXPECT_FALSE(ConfigFromText(text + "end\n", &cfg, &error));
  EXPECT_EQ(error, "line 258: expected at most 256 devices");

  text = "vant-configuration 1\n";
  for (int i = 0; i < 501; ++i) text += "map 1 2 3 all 0\n";
  EXPECT_FALSE(ConfigFromText(text + "end\n", &cfg, &error));
  EXPECT_EQ(error, "line 502: expected at most 500 map entries");
}

TEST(ConfigTextFiles, ExportThenImportGivesTheSameFile) {
  testing::TempDir dir;
  const std::string vtm = dir.File("A.VTM"), txt = dir.File("a.txt"), back = dir.File("B.VTM");
  ASSERT_EQ(WriteConfigFile(vtm, OddRecord()).status, FileStatus::kOk);
  std::string error;
  ASSERT_TRUE(ExportConfigText(vtm, txt, &error)) << error;
  ASSERT_TRUE(ImportConfigText(txt, back, &error)) << error;
  // The binary file rebuilt from the exported text must match the original byte for byte, odd
  // words included.
  EXPECT_EQ(testing::ReadAll(back), testing::ReadAll(vtm));
}

TEST(ConfigTextFiles, FailuresWriteNothing) {
  testing::TempDir dir;
  const std::string out = dir.File("OUT.VTM"), txt = dir.File("bad.txt");
  testing::WriteAll(out, "old contents");
  // The text lacks its end line, so the import must fail before writing anything.
  testing::WriteAll(txt, "vant-configuration 1\nmap 1 2 3 all 0\n");
  std::string error;
  EXPECT_FALSE(ImportConfigText(txt, out, &error));
  // File errors carry the text file's path in front of the parser's line message.
  EXPECT_EQ(error, txt + ": line 3: expected end as the last line");
  EXPECT_FALSE(ImportConfigText(dir.File("missing.txt"), out, &error));
  EXPECT_NE(error.find("Can't open file"), std::string::npos) << error;
  EXPECT_FALSE(ExportConfigText(dir.File("missing.VTM"), dir.File("x.txt"), &error));
  // Neither failed import replaced the output file's contents.
  EXPECT_EQ(testing::ReadAll(out), "old contents");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) (void)entry, ++files;
  // Only OUT.VTM and bad.txt may remain; any temporary file from a failed import would make a
  // third.
  EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

}  // namespace
}  // namespace vantsw::config
