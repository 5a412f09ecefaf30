/*
 * Checks the 150-byte setup record: the defaults and each field at its fixed little-endian offset,
 * a byte-for-byte round trip through parse and serialize, and the baud index table with its
 * fallback for damaged indexes.
 */
#include "vantsw/comm/setup/setup_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Low byte first: the bytes F4 01 at offset 102 give 0x01F4, which is 500.
uint16_t WordAt(const uint8_t* b, size_t offset) {
  return static_cast<uint16_t>(b[offset] | b[offset + 1] << 8);
}

TEST(SetupRecord, DefaultsLandAtTheirOffsetsLittleEndian) {
  uint8_t b[kSetupRecordSize];
  SerializeSetupRecord(DefaultSetupRecord(), b);
  const std::pair<size_t, uint16_t> words[] = {
      {0, 1},  {2, 0},   {4, 0},  {6, 13},  {8, 1},   {10, 0},   {12, 1},   {14, 0},
      {16, 0}, {38, 0},  {40, 13}, {42, 1}, {44, 0},  {46, 0},   {90, 0},   {92, 0},
      {94, 20}, {96, 1}, {98, 0}, {100, 0}, {102, 500}, {104, 502}, {148, 0}};
  for (auto [offset, value] : words) EXPECT_EQ(WordAt(b, offset), value) << offset;
  EXPECT_EQ(b[102], 0xF4);  // 500, low byte first
  EXPECT_EQ(b[103], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 48)), "EDIT.COM");
  EXPECT_EQ(b[106], 0);
}

TEST(SetupRecord, EveryFieldHasItsOwnOffset) {
  SetupRecord r;
  r.connection_type = 0x0102;
  r.link_port = 0x0304;
  r.reserved4 = 0x0506;
  r.route[0] = 3;
  // route[0] (here 3) lands at 16 and each index adds two bytes, so index 8 lands at 16 + 8 * 2 =
  // 32.
  r.route[8] = 0xBEEF;
  r.reserved36 = 0x3636;
  r.term_parity = 2;
  r.rv_priority = 1;
  r.register_set = 0x4801;
  std::strcpy(r.host, "plc.example");
  uint8_t b[kSetupRecordSize];
  SerializeSetupRecord(r, b);
  EXPECT_EQ(WordAt(b, 0), 0x0102);
  EXPECT_EQ(WordAt(b, 2), 0x0304);
  EXPECT_EQ(WordAt(b, 4), 0x0506);
  EXPECT_EQ(WordAt(b, 16), 3);
  EXPECT_EQ(WordAt(b, 32), 0xBEEF);  // the eighth drop
  EXPECT_EQ(WordAt(b, 36), 0x3636);
  EXPECT_EQ(WordAt(b, 46), 2);
  EXPECT_EQ(WordAt(b, 90), 1);
  EXPECT_EQ(WordAt(b, 148), 0x4801);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 106)), "plc.example");
}

TEST(SetupRecord, AnyHundredFiftyBytesComeBackUnchanged) {
  // Reserved words and the bytes after a text's end are someone's data.
  uint8_t in[kSetupRecordSize], out[kSetupRecordSize];
  // 37 is odd, so i * 37 + 5 gives a different byte for each of the 150 positions, and any field
  // read from or written to a wrong offset changes out.
  for (size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<uint8_t>(i * 37 + 5);
  SerializeSetupRecord(ParseSetupRecord(in), out);
  EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
}

TEST(SetupRecord, BaudIndexGivesItsRateAndDamagedIndexesStayBounded) {
  // Indexes past the table (16 and 0xFFFF) give 9600, the same rate as index 13, which the
  // defaults store at offset 6.
  const std::pair<uint16_t, int> cases[] = {{0, 50},     {3, 135},   {10, 3600}, {13, 9600},
                                            {14, 14400}, {15, 19200}, {16, 9600}, {0xFFFF, 9600}};
  for (auto [index, rate] : cases) EXPECT_EQ(BaudRateValue(index), rate) << index;
}

}  // namespace
