// Runs the toolkit on an in-memory console with scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ScreenInit(&console)); }
  void TearDown() override {
    ScreenExit();
    ScreenReset();
  }

  // Shadow-screen text of n cells from a 1-based position.
  static std::string Shadow(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(ShadowChar(row - 1, col - 1 + i));
    return s;
  }

  MemoryConsole console;
};
