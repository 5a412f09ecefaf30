/*
 * Every test starts and ends with the screen and shell state reset, so nothing one test sets
 * carries into the next; Run puts "vantsw" in front as argv[0] and drives RunShell on the
 * in-memory console.
 */
#pragma once
// Runs the whole vantsw shell on an in-memory console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/shell/shell.h"
#include "vantsw/shell/shell_state.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenReset();
    ShellReset();
  }
  void TearDown() override {
    ScreenExit();
    ScreenReset();
    ShellReset();
  }
  int Run(std::vector<const char*> args = {}) {
    args.insert(args.begin(), "vantsw");
    return RunShell(&console, static_cast<int>(args.size()), args.data());
  }
  // Takes the 1-based row and column of the screen and reads n cells from ShadowChar, which counts
  // from 0: Shadow(25, 1, 80) reads row index 24, cells 0 to 79.
  static std::string Shadow(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(ShadowChar(row - 1, col - 1 + i));
    return s;
  }
  MemoryConsole console;
};
