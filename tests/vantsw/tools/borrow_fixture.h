// The terminal emulator and the firmware download borrow the link's port:
// a fresh toolkit on an in-memory console, the link setup state reset, and
// a fake link layer that counts what was closed and opened.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

struct FakeLinkLayer {
  std::vector<std::string> opened;  // ports of the Sy/Max links opened
  int closes = 0;
  LinkHandle handles[8];

  static FakeLinkLayer& Get();
  static LinkApi Api();
};

// Remembers the toolkit's Ctrl-C switch.
class SwitchConsole : public MemoryConsole {
 public:
  void SetInterruptKey(bool ends_program) override { ctrlCEnds = ends_program; }
  bool ctrlCEnds = true;
};

class BorrowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A link open on the port at index `port` of the list, as at start-up.
  void OpenLinkOn(uint16_t port);
  // Some run of text the program wrote to the console, or a row the probe
  // key (F6) saw, contains `text`.
  bool Shown(const std::string& text) const;
  std::vector<std::string> probed;

  SwitchConsole console;
  FakeLinkLayer& links = FakeLinkLayer::Get();
};
