/*
 * Replaces the link layer with in-memory functions that record each open, parameter set, option
 * set and close in the one static FakeLinks object returned by Get, and hands out heap LinkHandles
 * counted in live. SetupTest resets that object and the screen before each test, then installs the
 * fake API and three port names into Setup(). TearDown closes the current link and then checks
 * that every handle handed out was closed, so a test that leaks a handle fails.
 */
#include "setup_fixture.h"

#include "vantsw/ui/error_window.h"

namespace {

// Each attempt is recorded before fail_open is checked, so a refused open still shows in opens,
// but only a returned handle raises live.
LinkHandle* NewHandle(FakeLinks::Open open) {
  FakeLinks& f = FakeLinks::Get();
  f.opens.push_back(open);
  if (f.fail_open) return nullptr;
  ++f.live;
  return new LinkHandle;
}

}  // namespace

FakeLinks& FakeLinks::Get() {
  static FakeLinks links;
  return links;
}

LinkApi FakeLinks::Api() {
  LinkApi api{};
  api.open_symax = [](const std::string& port, int n2n, const LinkRoute& route) {
    return NewHandle({"symax", port, n2n, -1, route});
  };
  api.open_gateway = [](const std::string& port, const LinkRoute& route) {
    return NewHandle({"gateway", port, -1, -1, route});
  };
  api.open_modbus_rtu = [](const std::string& port, int drop) {
    return NewHandle({"rtu", port, -1, drop, {}});
  };
  api.open_modbus_ascii = [](const std::string& port, int drop) {
    return NewHandle({"ascii", port, -1, drop, {}});
  };
  api.open_modbus_tcp = [](const std::string& host, int, int drop) {
    return NewHandle({"tcp", host, -1, drop, {}});
  };
  api.open_last_error = [] { return Get().open_error.c_str(); };
  api.set_parameters = [](LinkHandle*, int baud, int parity, int stop, uint16_t timeout,
                          uint8_t data) {
    Get().params.push_back({baud, parity, stop, timeout, data});
    return 1;
  };
  api.set_idle_callback = [](LinkHandle*, LinkIdleRoutine, std::uintptr_t) { return 1; };
  api.set_options = [](LinkHandle* h, int crc, int priority) {
    Get().options.push_back({crc, priority});
    h->priority = priority ? 1 : 0;
    return 1;
  };
  api.close = [](LinkHandle* h) {
    ++Get().closes;
    --Get().live;
    delete h;
    return 1;
  };
  api.read_registers = [](LinkHandle* h, int first, int count, uint16_t* values) {
    // Only the 13-register read starting at 8176 succeeds. Any other range, or read_ok set false,
    // writes the handle's error text and returns 0.
    if (!Get().read_ok || first != 8176 || count != 13) {
      std::snprintf(h->last_error, sizeof h->last_error, "Reply timeout");
      return 0;
    }
    std::copy(Get().regs, Get().regs + 13, values);
    return 1;
  };
  api.last_error = [](const LinkHandle* h) { return static_cast<const char*>(h->last_error); };
  return api;
}

void SetupTest::SetUp() {
  // Get hands back the same static object in every test, so assigning a fresh one clears what the
  // previous test recorded.
  fake = FakeLinks{};
  ScreenReset();
  ASSERT_TRUE(ScreenInit(&console));
  console.ClearLog();
  SetupReset();
  ::Setup().link = FakeLinks::Api();
  ::Setup().ports = {"/dev/ttyS0", "/dev/ttyUSB0", "/tmp/vantsim"};
}

void SetupTest::TearDown() {
  CloseCurrentLink();
  EXPECT_EQ(fake.live, 0) << "a link was lost without being closed";
  SetupReset();
  ErrorSources() = ErrorWindowSources{};
  ScreenExit();
  ScreenReset();
}
