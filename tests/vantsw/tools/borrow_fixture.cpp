/*
 * Wires the link borrow tests to fakes: one process-wide fake link layer whose link functions
 * record each port opened and count each close, and a fixture that resets the screen toolkit and
 * link setup before each test and installs those fake functions with a Sy/Max connection. The
 * fixture also binds F6 to a probe that copies every shown row of the shadow screen into `probed`.
 * `Shown` then searches both the console's written runs and those probed rows, so text is found
 * whether it was written directly or is only visible on the screen.
 */
#include "borrow_fixture.h"

#include "vantsw/ui/hotkeys.h"

FakeLinkLayer& FakeLinkLayer::Get() {
  static FakeLinkLayer layer;
  return layer;
}

LinkApi FakeLinkLayer::Api() {
  LinkApi api{};
  api.open_symax = [](const std::string& port, int, const LinkRoute&) -> LinkHandle* {
    FakeLinkLayer& f = Get();
    f.opened.push_back(port);
    // The handle depends on how many opens came before: the first open returns handles[1] (size 1
    // % 8), never the handles[0] that OpenLinkOn installs, so a test can tell a reopened link from
    // the one it started with.
    return &f.handles[f.opened.size() % 8];
  };
  api.close = [](LinkHandle*) {
    ++Get().closes;
    return 1;
  };
  return api;
}

void BorrowTest::SetUp() {
  ScreenReset();
  ASSERT_TRUE(ScreenInit(&console));
  SetupReset();
  // The layer is a static singleton that outlives each test, so its records from the previous test
  // are cleared here.
  links.opened.clear();
  links.closes = 0;
  ::Setup().link = FakeLinkLayer::Api();
  ::Setup().record.connection_type = kConnSyMax;
  probed.clear();
  AddHotKey(kKeyF6, [this](int, int) {
    for (int r = 0; r < kScreenRows; ++r) {
      std::string row;
      for (int c = 0; c < kShownCols; ++c) row += static_cast<char>(ShadowChar(r, c));
      probed.push_back(row);
    }
  });
}

void BorrowTest::TearDown() {
  ::Setup().current_link = nullptr;
  SetupReset();
  ScreenExit();
  ScreenReset();
}

void BorrowTest::OpenLinkOn(uint16_t port) {
  ::Setup().record.link_port = port;
  ::Setup().current_link = &links.handles[0];
}

bool BorrowTest::Shown(const std::string& text) const {
  for (const MemoryConsole::Run& run : console.Runs())
    if (run.text.find(text) != std::string::npos) return true;
  for (const std::string& row : probed)
    if (row.find(text) != std::string::npos) return true;
  return false;
}
