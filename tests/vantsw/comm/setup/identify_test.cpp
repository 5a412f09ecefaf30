/*
 * Checks how the 13 identification registers become a module description. DescribeModule is fed
 * register tables directly. IdentifyModule goes through the setup fixture's fake link and console,
 * so the tests can read back its return value, the description centred on row two and the keys the
 * error window consumed.
 */
#include "vantsw/comm/setup/identify.h"

#include <gtest/gtest.h>

#include <cstring>

#include "setup_fixture.h"

namespace {

// Registers 8176..8188 with a description of up to 20 characters.
struct Ident {
  uint16_t regs[13] = {};
  // Packs the text two characters per register, first character in the high byte, padded with
  // spaces and cut at 20. "VANT" gives regs[1]=0x5641, regs[2]=0x4E54 and regs[3..10]=0x2020,
  // while regs[11] stays zero.
  Ident(const char* text, uint16_t port_word = 0, uint16_t signature = 0x9990) {
    char padded[20];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, text, std::min<size_t>(std::strlen(text), 20));
    regs[0] = port_word;
    for (int i = 0; i < 10; ++i)
      regs[1 + i] = static_cast<uint16_t>(static_cast<uint8_t>(padded[2 * i]) << 8 |
                                          static_cast<uint8_t>(padded[2 * i + 1]));
    regs[12] = signature;
  }
};

TEST(DescribeModule, TableOfModules) {
  struct Case {
    Ident ident;
    const char* expected;
    ModuleIdentity result;
    const char* description;
  };
  const Case cases[] = {
      {Ident("VANT"), "VANT", ModuleIdentity::kOk, "VANT"},
      {Ident("VANT", 0x8001), "VANT", ModuleIdentity::kOk, "VANT Port 1"},
      {Ident("VANT", 0x0003), "VANT", ModuleIdentity::kOk, "VANT"},  // bit 15 clear
      {Ident("VANT IBS MASTER EOE"), "VANT", ModuleIdentity::kOk, "VANT IBS MASTER"},
      {Ident("TRXB 8030"), "VANT", ModuleIdentity::kOk, "TRXB 8030"},
      {Ident("ACME 1"), "VANT", ModuleIdentity::kWrongModel, ""},
      {Ident("ACME 1"), "", ModuleIdentity::kOk, "ACME 1"},
      {Ident("ACME 1"), nullptr, ModuleIdentity::kOk, "ACME 1"},
      {Ident("VANT", 0x8001, 0x1234), "VANT", ModuleIdentity::kNoSignature, ""},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so the rows expecting "" show that a refused module or a missing signature
    // clears the description.
    std::string description = "old";
    EXPECT_EQ(DescribeModule(c.ident.regs, c.expected, &description), c.result)
        << c.description;
    EXPECT_EQ(description, c.description);
  }
}

TEST_F(SetupTest, IdentifyShowsTheDescriptionCentredOnRowTwo) {
  ASSERT_NE(ConnectLink(), nullptr);
  Ident ported("VANT", 0x8001);
  // The fake link answers the identification read with these registers, so the port word 0x8001
  // appends " Port 1".
  std::copy(ported.regs, ported.regs + 13, fake.regs);
  EXPECT_EQ(IdentifyModule("VANT"), 1);
  EXPECT_EQ(::Setup().description, "VANT Port 1");
  // 50 columns from column 15; the 11 characters sit in the middle.
  EXPECT_EQ(console.Text(2, 15 + 19, 11), "VANT Port 1");

  Ident unsigned_module("VANT", 0, 0);
  std::copy(unsigned_module.regs, unsigned_module.regs + 13, fake.regs);
  EXPECT_EQ(IdentifyModule("VANT"), 1);  // no signature: passes, nothing shown
  EXPECT_EQ(console.Text(2, 15, 50), std::string(50, ' '));
}

TEST_F(SetupTest, IdentifyFailuresGoThroughTheErrorWindow) {
  ASSERT_NE(ConnectLink(), nullptr);
  fake.read_ok = false;
  EXPECT_EQ(IdentifyModule(""), 1);  // the register viewer asks nothing
  // The Esc is queued before the call and answers the error window of the failed read, which makes
  // IdentifyModule return 0. The next key typed instead gives 1.
  console.Type("\x1b");
  EXPECT_EQ(IdentifyModule("VANT"), 0);
  console.Type("\x9A");
  EXPECT_EQ(IdentifyModule("VANT"), 1);

  fake.read_ok = true;
  Ident other("ACME");
  std::copy(other.regs, other.regs + 13, fake.regs);
  // Clearing the log leaves only this call's screen output for the search below.
  console.ClearLog();
  console.Type("\x1b");
  EXPECT_EQ(IdentifyModule("VANT"), 0);
  bool shown = false;
  for (const auto& run : console.Runs())
    shown |= run.text.find("Connected module is not an VANT") != std::string::npos;
  EXPECT_TRUE(shown);
  // The wrong-model window consumed exactly the one Esc queued for it.
  EXPECT_EQ(console.KeysLeft(), 0u);
}

}  // namespace
