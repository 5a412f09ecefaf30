#include "borrow_fixture.h"

FakeLinkLayer& FakeLinkLayer::Get() {
  static FakeLinkLayer layer;
  return layer;
}

LinkApi FakeLinkLayer::Api() {
  LinkApi api{};
  api.open_symax = [](const std::string& port, int, const LinkRoute&) -> LinkHandle* {
    FakeLinkLayer& f = Get();
    f.opened.push_back(port);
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
  links.opened.clear();
  links.closes = 0;
  ::Setup().link = FakeLinkLayer::Api();
  ::Setup().record.connection_type = kConnSyMax;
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
  return false;
}
