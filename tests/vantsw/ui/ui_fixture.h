#pragma once
// Fixture for console toolkit tests: a fresh toolkit on an in-memory
// console. Script keys with console.Type("...") / console.Press({...});
// read the screen back with console.RowText(row) or the shadow screen.

#include <gtest/gtest.h>

#include <string>

#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenReset();
    ASSERT_TRUE(ScreenInit(&console));
    console.ClearLog();
  }
  void TearDown() override {
    ScreenExit();
    ScreenReset();
  }

  // n shadow characters from a 1-based position.
  static std::string Shadow(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(ShadowChar(row - 1, col - 1 + i));
    return s;
  }
  // Style codes of n shadow cells as digits, e.g. "0011".
  static std::string Styles(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + ShadowStyle(row - 1, col - 1 + i));
    return s;
  }

  MemoryConsole console;
};
