/*
 * Checks how the setup record becomes a link, against a fake link layer and a scripted console.
 * The fake records every open, parameter set, option call and close. ConnectLink maps the record
 * to an opener and its parameters. ApplyLinkEdit decides whether an edit keeps the link or reopens
 * it. Failures show a reason window and then "Unable to establish link.", answered by keys typed
 * into the console beforehand; KeysLeft() of 0 shows each window waited for its key. The startup
 * tests write a setup file in a temporary folder and load it with ReadSetupFile.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

#include "common/serial/serial_port.h"
#include "setup_fixture.h"
#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/popup.h"

namespace {

namespace fs = std::filesystem;

// The key typed to acknowledge one window; tests queue one per window they expect.
constexpr char kF10[] = "\x9A";

// Searches every text run ever written, so a message counts as shown even if it was overwritten
// later.
bool Showed(const MemoryConsole& console, const std::string& text) {
  for (const auto& run : console.Runs())
    if (run.text.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(SetupTest, SyMaxOpensTheChosenPortAndAppliesTheRecord) {
  SetupRecord& r = ::Setup().record;
  r.link_port = 1;
  // Codes, not values: baud 15 becomes 19200 and stop_bits 1 becomes 2 stop bits, as the
  // parameters recorded below show.
  r.baud = 15;
  r.parity = 2;
  r.stop_bits = 1;
  r.timeout = 300;
  r.data_bits = 0;
  // route[0] is the number of drops and the drops follow from route[1], so the open gets a route
  // of count 1 with drop 7.
  r.route[0] = 1;
  r.route[1] = 7;
  LinkHandle* link = ConnectLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(CurrentLink(), link);
  ASSERT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.opens[0].kind, "symax");
  EXPECT_EQ(fake.opens[0].port, "/dev/ttyUSB0");
  EXPECT_EQ(fake.opens[0].net_to_net, 0);
  EXPECT_EQ(fake.opens[0].route.count, 1);
  EXPECT_EQ(fake.opens[0].route.drops[0], 7);
  EXPECT_EQ(r.data_bits, 1);  // Sy/Max always runs 8 bits, and it is saved so
  ASSERT_EQ(fake.params.size(), 1u);
  EXPECT_EQ(fake.params[0].baud, 19200);
  EXPECT_EQ(fake.params[0].parity, 2);
  EXPECT_EQ(fake.params[0].stop_bits, 2);
  EXPECT_EQ(fake.params[0].timeout, 300);
  EXPECT_EQ(fake.params[0].data_bits, 8);
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(SetupTest, ChangingOnlyTheBaudRateKeepsTheLinkChangingTheRouteReopensIt) {
  LinkHandle* first = ConnectLink();
  ASSERT_NE(first, nullptr);
  SetupRecord before = ::Setup().record;
  ::Setup().record.baud = 8;
  EXPECT_EQ(ApplyLinkEdit(before), first);
  EXPECT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.closes, 0);
  EXPECT_EQ(fake.params.back().baud, 1800);

  // A changed route cannot be applied to an open link, so the link is closed and opened again with
  // drop 3.
  before = ::Setup().record;
  ::Setup().record.route[0] = 1;
  ::Setup().record.route[1] = 3;
  EXPECT_NE(ApplyLinkEdit(before), nullptr);
  EXPECT_EQ(fake.opens.size(), 2u);
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(fake.opens.back().route.drops[0], 3);
}

TEST_F(SetupTest, ModbusTypesOpenWithTheirDrop) {
  struct Case {
    uint16_t type;
    const char* kind;
  };
  for (Case c : {Case{kConnModbusRtu, "rtu"}, Case{kConnModbusAscii, "ascii"},
                 Case{kConnModbusTcp, "tcp"}, Case{kConnNetToNet, "symax"},
                 Case{kConnGateway, "gateway"}}) {
    ::Setup().record = SetupRecord{};
    // AdjustRouteForType fills in the type's route defaults. For the Modbus types that is count 1
    // and drop 255, as checked below.
    AdjustRouteForType(::Setup().record, c.type);
    ASSERT_NE(ConnectLink(), nullptr) << c.kind;
    EXPECT_EQ(fake.opens.back().kind, c.kind);
    if (c.type == kConnModbusRtu || c.type == kConnModbusAscii || c.type == kConnModbusTcp) {
      EXPECT_EQ(fake.opens.back().drop, 255);
      EXPECT_EQ(::Setup().record.route[0], 1);
    }
    if (c.type == kConnNetToNet) {
      EXPECT_EQ(fake.opens.back().net_to_net, 1);
    }
    // Closed between cases so each ConnectLink starts with no current link.
    CloseCurrentLink();
  }
}

// The setup's Error Check reaches every Sy/Max link when it opens and when
// its settings are applied again; other link types have no such option.
// The priority the link has (the register viewer's) is kept.
TEST_F(SetupTest, ErrorCheckIsAppliedToSyMaxLinks) {
  using O = FakeLinks::Options;
  struct Case {
    uint16_t type;
    uint16_t error_check;
    std::vector<O> options;
  } cases[] = {
      {kConnSyMax, 1, {{1, 0}}},      {kConnSyMax, 0, {{0, 0}}},
      {kConnNetToNet, 1, {{1, 0}}},   {kConnGateway, 1, {}},
      {kConnModbusRtu, 1, {}},        {kConnModbusTcp, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The fake is reset for each case, so options holds only this case's calls, recorded as pairs
    // of error check and priority.
    fake = FakeLinks{};
    ::Setup().record = SetupRecord{};
    AdjustRouteForType(::Setup().record, c.type);
    ::Setup().record.error_check = c.error_check;
    ASSERT_NE(ConnectLink(), nullptr);
    EXPECT_EQ(fake.options, c.options);
    CloseCurrentLink();
  }

  // Changing only the Error Check keeps the link and switches its mode.
  fake = FakeLinks{};
  ::Setup().record = SetupRecord{};
  LinkHandle* link = ConnectLink();
  ASSERT_NE(link, nullptr);
  link->priority = 1;
  SetupRecord before = ::Setup().record;
  ::Setup().record.error_check = 1;
  EXPECT_EQ(ApplyLinkEdit(before), link);
  EXPECT_EQ(fake.opens.size(), 1u);
  // The first pair comes from the open with priority 0. The second comes from the edit and carries
  // the priority 1 set on the link.
  EXPECT_EQ(fake.options, (std::vector<O>{{0, 0}, {1, 1}}));
}

TEST_F(SetupTest, FailedOpensSayWhyAndThenUnableToEstablishLink) {
  struct Case {
    const char* what;
    std::function<void(SetupRecord&)> set;
    const char* reason;  // null: no reason window
    size_t opens;
  };
  // Only the busy port reaches an open; every other case fails before any open is tried.
  const Case cases[] = {
      {"busy port", [](SetupRecord&) { FakeLinks::Get().fail_open = true; },
       "is busy: another program", 1},
      {"index beyond the list", [](SetupRecord& r) { r.link_port = 3; },
       "not in the list of serial ports", 0},
      {"no Modbus TCP driver",
       [](SetupRecord& r) {
         r.connection_type = kConnModbusTcp;
         ::Setup().link.open_modbus_tcp = nullptr;
       },
       "Modbus TCP driver is not available", 0},
      {"type NONE", [](SetupRecord& r) { r.connection_type = kConnNone; }, nullptr, 0},
      // A setup file edited by hand: the drop is not cut to 8 bits.
      {"unit above 255",
       [](SetupRecord& r) {
         r.connection_type = kConnModbusTcp;
         r.route[0] = 1;
         r.route[1] = 300;
       },
       "Drop 300 is above 255.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = FakeLinks{};
    ::Setup().record = SetupRecord{};
    c.set(::Setup().record);
    console.ClearLog();
    // Two keys when a reason window comes before "Unable to establish link.", one when only that
    // message is shown.
    console.Type(c.reason ? "\x9A\x9A" : kF10);
    EXPECT_EQ(ConnectLink(), nullptr);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_EQ(fake.opens.size(), c.opens);
    // A failed open never leads to parameters being applied.
    EXPECT_TRUE(fake.params.empty());
    if (c.reason) {
      EXPECT_TRUE(Showed(console, c.reason));
    }
    EXPECT_TRUE(Showed(console, "Unable to establish link."));
    EXPECT_EQ(PopupCount(), 0);
  }
}

TEST_F(SetupTest, RefusedSettingsShowTheLinksTextAndKeepTheLink) {
  ::Setup().link.set_parameters = [](LinkHandle* h, int, int, int, uint16_t, uint8_t) {
    std::snprintf(h->last_error, sizeof h->last_error, "/dev/ttyUSB0 does not support 50 baud");
    return 0;
  };
  console.Type(kF10);
  EXPECT_NE(ConnectLink(), nullptr);
  EXPECT_TRUE(Showed(console, "does not support 50 baud"));
}

TEST_F(SetupTest, ErrorWindowFollowsTrapErrors) {
  InstallErrorWindowSources();
  ::Setup().record.trap_errors = 1;  // NO
  ASSERT_NE(ConnectLink(), nullptr);
  // Not trapped, the message itself goes on the bottom row, whatever the
  // link said last: a failure of the link comes with the link's text.
  std::snprintf(CurrentLink()->last_error, kLastErrorSize, "Reply timeout");
  // With trap_errors 1 the message goes straight to the screen and returns 1 without waiting for a
  // key. The 16 characters read back are the message padded with one space.
  EXPECT_EQ(ErrorWindow("Unable to erase"), 1);  // no wait: nothing scripted
  EXPECT_EQ(console.Text(25, 40, 16), "Unable to erase ");
  ::Setup().record.trap_errors = 0;  // YES: the window, waiting for F10
  console.Type("\x9A");
  EXPECT_EQ(ErrorWindow("Reply timeout"), 1);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

class StartupTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // A folder per process, removed before and after, so no file from another run is found.
    dir_ = fs::temp_directory_path() / ("vant_startup_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "VANTSW.STP").string();
    // The two paths become the port list that serial::EnumerateSerialPorts returns in these tests.
    setenv("VANT_SERIAL_PORTS", "/tmp/vant-a:/tmp/vant-b", 1);
  }
  void TearDown() override {
    unsetenv("VANT_SERIAL_PORTS");
    fs::remove_all(dir_);
    SetupTest::TearDown();
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(StartupTest, GoodFileConnectsAtOnce) {
  SetupRecord r;
  std::vector<std::string> ports = serial::EnumerateSerialPorts();
  auto at = std::find(ports.begin(), ports.end(), "/tmp/vant-a");
  ASSERT_NE(at, ports.end());
  // The index is looked up in the enumerated list rather than fixed, so the order of the list does
  // not matter.
  r.link_port = static_cast<uint16_t>(at - ports.begin());
  ASSERT_EQ(StoreSetupRecord(path_, r), SetupStore::kOk);
  EXPECT_NE(ReadSetupFile(path_), nullptr);
  ASSERT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.opens[0].port, "/tmp/vant-a");
  EXPECT_EQ(::Setup().file_name, path_);

  // A Modbus TCP link needs no serial port: a port index beyond the list
  // is no reason to refuse it.
  CloseCurrentLink();
  r.connection_type = kConnModbusTcp;
  // 39 lies beyond the two-entry list, which must not stop a TCP link.
  r.link_port = 39;
  std::strcpy(r.host, "192.0.2.7");
  ASSERT_EQ(StoreSetupRecord(path_, r), SetupStore::kOk);
  console.ClearLog();
  EXPECT_NE(ReadSetupFile(path_), nullptr);
  EXPECT_FALSE(Showed(console, "The saved link is not in current choices."));
  ASSERT_EQ(fake.opens.size(), 2u);
  EXPECT_EQ(fake.opens[1].kind, "tcp");
}

TEST_F(StartupTest, SetupIsSavedWhereItWasReadAfterTheFolderChanged) {
  SetupRecord r;
  r.connection_type = kConnNone;
  ASSERT_EQ(StoreSetupRecord(path_, r), SetupStore::kOk);
  const fs::path home = fs::current_path();
  fs::current_path(dir_);
  // Type NONE shows one window, answered by the F10 queued here.
  console.Type(kF10);  // "Unable to establish link." for type NONE
  ReadSetupFile("VANTSW.STP");
  fs::create_directories(dir_ / "elsewhere");
  // The current folder moves after reading, so SaveSetup must write to the path fixed when the
  // file was read, not to a relative name.
  fs::current_path(dir_ / "elsewhere");  // as the file picker does
  ::Setup().record.timeout = 77;
  // Answers the save confirmation.
  console.Type("Y");
  SaveSetup();
  fs::current_path(home);
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "VANTSW.STP"));
  SetupRecord saved;
  ASSERT_EQ(LoadSetupRecord(path_, &saved), SetupLoad::kOk);
  EXPECT_EQ(saved.timeout, 77);
}

TEST_F(StartupTest, UnusableFilesLoadDefaultsAndOfferTheLinkForm) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"149 bytes",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(149, '\7'); },
       "Can't read setup file. Use SETUP to change it"},
      {"missing", [](const std::string& p) { fs::remove(p); }, "Can't locate setup file."},
      {"port beyond the list",
       [](const std::string& p) {
         SetupRecord r;
         r.link_port = 39;
         r.timeout = 42;
         StoreSetupRecord(p, r);
       },
       "The saved link is not in current choices."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(path_);
    console.ClearLog();
    console.Type("\x9A\x1b");  // acknowledge, then leave the link form
    EXPECT_EQ(ReadSetupFile(path_), nullptr);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_TRUE(Showed(console, c.message));
    EXPECT_TRUE(Showed(console, "CONFIGURE THIS COMPUTER"));
    EXPECT_TRUE(fake.opens.empty());
    // The saved record is kept when only its port is missing.
    uint16_t want_timeout = std::string(c.what) == "port beyond the list" ? 42 : 500;
    EXPECT_EQ(::Setup().record.timeout, want_timeout);
  }
}

TEST_F(StartupTest, TheRememberedDeviceWinsOverItsOldPlaceInTheList) {
  std::vector<std::string> ports = serial::EnumerateSerialPorts();
  auto a = std::find(ports.begin(), ports.end(), "/tmp/vant-a");
  ASSERT_NE(a, ports.end());
  SetupRecord r;
  r.link_port = static_cast<uint16_t>(a - ports.begin());  // where vant-b used to be listed
  // The stored device path names vant-b while the index points at vant-a; the device path must
  // win.
  ASSERT_EQ(StoreSetupRecord(path_, r, SetupPaths{"/tmp/vant-b", ""}), SetupStore::kOk);
  EXPECT_NE(ReadSetupFile(path_), nullptr);
  ASSERT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.opens[0].port, "/tmp/vant-b");

  // Saving writes the device of the index as well.
  console.Type("Y");
  SaveSetup();
  SetupPaths saved;
  SetupRecord back;
  ASSERT_EQ(LoadSetupRecord(path_, &back, &saved), SetupLoad::kOk);
  EXPECT_EQ(saved.link_port, "/tmp/vant-b");
  // Saving rewrites the index to vant-b's place in the current list.
  EXPECT_EQ(ports[back.link_port], "/tmp/vant-b");
}

TEST_F(StartupTest, AGoneDeviceIsReportedInsteadOfOpeningAnother) {
  const std::string gone = (dir_ / "ttyUSB-unplugged").string();
  SetupRecord r;
  r.link_port = 0;  // some other device is listed there now
  r.timeout = 42;
  // Both stored paths name a device that does not exist. Index 0 now holds another device, which
  // must not be opened in its place.
  ASSERT_EQ(StoreSetupRecord(path_, r, SetupPaths{gone, gone}), SetupStore::kOk);
  console.Type("\x9A\x9A\x1b");  // acknowledge both, then leave the link form
  EXPECT_EQ(ReadSetupFile(path_), nullptr);
  EXPECT_TRUE(Showed(console, "The saved terminal port " + gone));
  EXPECT_TRUE(Showed(console, "The saved link port " + gone));
  EXPECT_TRUE(Showed(console, "CONFIGURE THIS COMPUTER"));
  EXPECT_TRUE(fake.opens.empty());
  // The record read from the file is kept, even though no link opened.
  EXPECT_EQ(::Setup().record.timeout, 42);
}

}  // namespace
