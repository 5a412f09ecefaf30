/*
 * Pins down the binary image of a ModuleConfig. The image is a sequence of little-endian 16-bit
 * words: the layout count at offset 0, then 256 layout words from offset 2. Three option words
 * follow at 514-518, then 500 five-word map entries from 520, giving 5520 bytes in all. Serialize
 * and Deserialize must be exact inverses for every byte. The default config must be zero apart
 * from option3, and ConfigState::ResetToDefault must set both the working and the memory copy.
 */
#include "vantsw/config/module_config.h"

#include <gtest/gtest.h>

#include "vantsw/config/config_state.h"

namespace vantsw::config {
namespace {

// Reads the word at a byte offset, taking the low byte first.
std::uint16_t WordAt(const ConfigImage& img, std::size_t off) {
  return static_cast<std::uint16_t>(img[off] | (img[off + 1] << 8));
}

TEST(ModuleConfig, FieldsLandAtTheirLittleEndianOffsets) {
  ModuleConfig cfg;
  cfg.layoutCount = 0x0102;
  cfg.layout[0] = 0x0304;     // entry 1
  cfg.layout[255] = 0x0506;   // entry 256
  cfg.option1 = 0x0708;
  cfg.option2 = 0x090A;
  cfg.option3 = 0x0B0C;
  cfg.map[0] = {0x1112, 0x1314, 0x1516, 0x1718, 0x191A};
  cfg.map[499] = {0x2122, 0x2324, 0x2526, 0x2728, 0x292A};

  const ConfigImage img = SerializeConfig(cfg);
  ASSERT_EQ(img.size(), 5520u);
  EXPECT_EQ(img[0], 0x02);  // low byte first
  EXPECT_EQ(img[1], 0x01);
  EXPECT_EQ(WordAt(img, 2), 0x0304);
  // Layout entry 256 sits at 2 + 255 * 2 = 512.
  EXPECT_EQ(WordAt(img, 512), 0x0506);
  EXPECT_EQ(WordAt(img, 514), 0x0708);
  EXPECT_EQ(WordAt(img, 516), 0x090A);
  EXPECT_EQ(WordAt(img, 518), 0x0B0C);
  const std::uint16_t first[5] = {0x1112, 0x1314, 0x1516, 0x1718, 0x191A};
  const std::uint16_t last[5] = {0x2122, 0x2324, 0x2526, 0x2728, 0x292A};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(WordAt(img, 520 + 2 * k), first[k]) << k;
    // Map entry 500 starts at 520 + 499 * 10 = 5510.
    EXPECT_EQ(WordAt(img, 520 + 4990 + 2 * k), last[k]) << k;
  }
  EXPECT_EQ(DeserializeConfig(img.data()), cfg);
}

TEST(ModuleConfig, EveryByteSurvivesARoundTrip) {
  ConfigImage img;
  // The pattern i * 7 + 3 gives neighbouring bytes different values, so a swapped or shifted byte
  // would show up as a mismatch.
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(i * 7 + 3);
  EXPECT_EQ(SerializeConfig(DeserializeConfig(img.data())), img);
}

TEST(ModuleConfig, DefaultIsZeroExceptOption3) {
  const ConfigImage img = SerializeConfig(DefaultConfig());
  for (std::size_t i = 0; i < img.size(); ++i) {
    // Offset 518 is option3's low byte and holds 13; its high byte is 0.
    if (i == 518) EXPECT_EQ(img[i], 13);
    else EXPECT_EQ(img[i], 0) << "offset " << i;
  }
}

TEST(ConfigState, ResetToDefaultSetsBothCopies) {
  ConfigState st;
  st.memory.layoutCount = 5;
  st.working.option1 = 9;
  st.ResetToDefault();
  EXPECT_EQ(st.working, DefaultConfig());
  EXPECT_EQ(st.memory, DefaultConfig());
}

TEST(ModuleConfig, LayoutCountAbove256IsHeldTo256) {
  ModuleConfig cfg;
  cfg.layoutCount = 300;
  // LayoutCount caps the stored count at 256, the number of layout words the config holds.
  EXPECT_EQ(LayoutCount(cfg), 256);
  cfg.layoutCount = 12;
  EXPECT_EQ(LayoutCount(cfg), 12);
}

}  // namespace
}  // namespace vantsw::config
