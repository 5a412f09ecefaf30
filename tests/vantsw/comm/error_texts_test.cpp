/*
 * Checks the text lookups for Sy/Max error codes and Modbus exception codes against tables of code
 * and expected text, including codes that share a row or get a fallback.
 */
#include <gtest/gtest.h>

#include <string>

#include "vantsw/comm/error_texts.h"

namespace {

TEST(ErrorTextsTest, SyMaxCodesKeepTheirOwnRows) {
  struct {
    unsigned code;
    const char* text;
  } cases[] = {
      {0, "No Error"},
      {11, "Communications Overflow"},
      {15, "Communications Overflow"},
      {29, "Illegal Route"},
      {30, "Inhibit Coil In Protected Memory"},
      {31, "Protected Memory"},
      {88, "File Not Found"},
      {107, "Illegal File Type"},
      {134, "Illegal Communication To COMM Port"},
      {135, "Error Noted During A Transfer"},
      {136, "Unknown Error Code"},
      {255, "Unknown Error Code"},
  };
  // Codes 11 and 15 give the same text, while 136 and 255 fall back to the unknown-code text.
  for (const auto& c : cases) EXPECT_STREQ(SyMaxErrorText(c.code), c.text) << c.code;
}

TEST(ErrorTextsTest, ModbusExceptionsOneToTwelve) {
  struct {
    unsigned code;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "ILLEGAL FUNCTION"},
      {2, "ILLEGAL DATA ADDRESS"},
      {9, "Modbus error 9"},
      {11, "DOWNSTREAM DEVICE DIDN'T RESPOND"},
      {12, "NO FREE MASTER PATH"},
      {13, ""},
  };
  // Codes 0 and 13 give an empty string, while 9 gives a generated text that names its number.
  for (const auto& c : cases) EXPECT_STREQ(ModbusExceptionText(c.code), c.text) << c.code;
}

}  // namespace
