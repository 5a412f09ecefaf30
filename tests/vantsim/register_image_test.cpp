// The register image: preloading, live registers, refusals, identification.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "vantsim/register_image.h"
#include "vantsim/vtm_file.h"

namespace vantsim {
namespace {

namespace fs = std::filesystem;

// A configuration file written byte by byte: version, layout count 2 with
// entries 0x0102 and 0x0101, option words 0x41, 7, 0x20D, map entry 1 of
// (10, 800, 4, 0xF0F0, 3).
std::vector<std::uint8_t> SampleVtm() {
  // Little-endian words in a 5522-byte file. The version is at offset 0, and the words from offset
  // 2 load into 1025 on. The words at 516, 518 and 520 go to 1795..1797, and the map from 522 goes
  // to 2049 on, so offset 5520 lands on 2049 + 2499 = 4548.
  std::vector<std::uint8_t> b(5522, 0);
  auto put = [&](std::size_t off, std::uint16_t v) {
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // 1001 is 0x03E9, so changing only the low byte to 0xEA gives 1002 in the wrong-version case
  // below.
  put(0, 1001);
  put(2, 2);
  put(4, 0x0102);
  put(6, 0x0101);
  put(2 + 514, 0x41);
  put(2 + 516, 7);
  put(2 + 518, 0x20D);
  const std::uint16_t entry[] = {10, 800, 4, 0xF0F0, 3};
  for (int i = 0; i < 5; ++i) put(2 + 520 + 2 * i, entry[i]);
  put(2 + 5518, 0xBEEF);  // last word of map entry 500
  return b;
}

fs::path WriteTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // The process id in the name keeps concurrent test runs from sharing a file.
  const fs::path p = fs::temp_directory_path() / (name + std::to_string(getpid()));
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
  return p;
}

TEST(RegisterImage, PreloadsAConfigurationFile) {
  RegisterImage image;
  const auto path = WriteTemp("vantsim_sample.VTM", SampleVtm());
  std::string error;
  ASSERT_TRUE(LoadVtmFile(path, image, &error)) << error;
  fs::remove(path);
  EXPECT_EQ(image.Get(1025), 2);
  EXPECT_EQ(image.Get(1026), 0x0102);
  EXPECT_EQ(image.Get(1027), 0x0101);
  EXPECT_EQ(image.Get(1795), 0x41);
  EXPECT_EQ(image.Get(1796), 7);
  EXPECT_EQ(image.Get(1797), 0x20D);
  const std::uint16_t entry[] = {10, 800, 4, 0xF0F0, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(image.Get(2049 + i), entry[i]);
  EXPECT_EQ(image.Get(4548), 0xBEEF);
  EXPECT_EQ(image.IntendedLayout(), (std::vector<std::uint16_t>{0x0102, 0x0101}));
}

// Each bad file must be refused with a message and must leave the fresh image: 1025 at 0 and 1797
// at its default of 13.
TEST(RegisterImage, RefusesBadFilesAndKeepsTheImage) {
  auto wrong_version = SampleVtm();
  wrong_version[0] = 0xEA;  // 1002
  auto cut = SampleVtm();
  // One byte short of the 5522 bytes the sample has.
  cut.resize(5521);
  // The last case is a one-byte file holding only the version's low byte.
  for (const auto& bytes : {wrong_version, cut, std::vector<std::uint8_t>{0xE9}}) {
    RegisterImage image;
    const auto path = WriteTemp("vantsim_bad.VTM", bytes);
    std::string error;
    EXPECT_FALSE(LoadVtmFile(path, image, &error));
    EXPECT_FALSE(error.empty());
    fs::remove(path);
    EXPECT_EQ(image.Get(1025), 0);
    EXPECT_EQ(image.Get(1797), 13);
  }
  RegisterImage image;
  std::string error;
  EXPECT_FALSE(LoadVtmFile("/nonexistent/x.VTM", image, &error));
}

TEST(RegisterImage, FreshModule) {
  RegisterImage image;
  EXPECT_EQ(image.Get(1797), 13);  // 9600 baud, even parity, BCC
  EXPECT_EQ(image.Get(8188), 0x9990);
  std::string description;
  // Registers 8177..8186 hold two characters each, high byte first, which gives a 20-character
  // description padded with spaces.
  for (int r = 8177; r <= 8186; ++r) {
    description += static_cast<char>(image.Get(r) >> 8);
    description += static_cast<char>(image.Get(r) & 0xFF);
  }
  EXPECT_EQ(description, "VANT IBS MASTER     ");
  EXPECT_EQ(image.Get(8176), 0);
  image.SetPortNumber(1);
  // Unset, the register reads 0; after port number 1 it reads 0x8001.
  EXPECT_EQ(image.Get(8176), 0x8001);
  EXPECT_EQ(image.Get(1282), 3);  // the demo ring
}

TEST(RegisterImage, ScanTimeMovesAndStatusFollowsTheLayout) {
  RegisterImage image;
  std::vector<std::uint16_t> a, b;
  ASSERT_EQ(image.ReadHolding(1801, 1, &a), kRegOk);
  ASSERT_EQ(image.ReadHolding(1801, 1, &b), kRegOk);
  EXPECT_NE(a, b);
  EXPECT_EQ(image.Get(1802), 1 + 1 + 2);  // widths of the demo ring
  EXPECT_EQ(image.Get(1798) & 2, 0);      // intended layout empty: no match
  image.SetActualLayout({});
  // With the actual layout made empty, it equals the empty intended layout, and bit 1 of 1798
  // turns on.
  EXPECT_EQ(image.Get(1798) & 2, 2);
  image.Set(1801, 77);  // set explicitly: stays put
  EXPECT_EQ(image.Get(1801), 77);
  EXPECT_EQ(image.Get(1801), 77);
}

TEST(RegisterImage, RefusalsChangeNothing) {
  RegisterImage image;
  std::vector<std::uint16_t> out;
  EXPECT_EQ(image.ReadHolding(0, 1, &out), kRegIllegalAddress);
  // 16384 is the last readable address, so a two-register read starting there is refused. Counts
  // stop at 128.
  EXPECT_EQ(image.ReadHolding(16384, 1, &out), kRegOk);
  EXPECT_EQ(image.ReadHolding(16384, 2, &out), kRegIllegalAddress);
  EXPECT_EQ(image.ReadHolding(1, 129, &out), kRegCountTooLarge);
  // A write that reaches one protected register writes none of them.
  EXPECT_EQ(image.WriteHolding(1280, {1, 2, 3}), kRegReadOnly);
  // 1280 keeps its 0, so the refused write of 1280..1282 wrote nothing at all.
  EXPECT_EQ(image.Get(1280), 0);
  EXPECT_EQ(image.WriteHolding(8180, {1}), kRegReadOnly);
  // Statistics can be zeroed, as the statistics view does.
  EXPECT_EQ(image.WriteHolding(1811, std::vector<std::uint16_t>(9, 0)), kRegOk);
  EXPECT_EQ(image.Get(1811), 0);
}

}  // namespace
}  // namespace vantsim
