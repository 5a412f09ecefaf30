#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "setup_fixture.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/ui/popup.h"

namespace {

namespace fs = std::filesystem;

bool Showed(const MemoryConsole& console, const std::string& text) {
  for (const auto& run : console.Runs())
    if (run.text.find(text) != std::string::npos) return true;
  return false;
}

class SetupFormTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    file_ = (fs::temp_directory_path() / ("vant_form_" + std::to_string(getpid()))).string();
    fs::remove(file_);
    ::Setup().file_name = file_;
  }
  void TearDown() override {
    EXPECT_EQ(console.KeysLeft(), 0u) << "the form did not read every scripted key";
    EXPECT_EQ(PopupCount(), 0);
    fs::remove(file_);
    SetupTest::TearDown();
  }
  bool Saved() const { return fs::exists(file_); }
  std::string file_;
};

// Sy/Max fields: Port, Baud, Stop, Parity, Error Check, Timeout, Trap, Route.
TEST_F(SetupFormTest, BaudRateChangeKeepsTheLinkAndOffersToSave) {
  LinkHandle* link = ConnectLink();
  ASSERT_NE(link, nullptr);
  // Edit from the first field; Space moves the baud rate on; Enter to the
  // end; Y to the save question.
  console.Type("\r\r \r\r\r\r\r\r\rY");
  EXPECT_EQ(ConfigureThisComputer(), link);
  EXPECT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.params.back().baud, 14400);
  EXPECT_TRUE(Saved());
  SetupRecord saved;
  ASSERT_EQ(LoadSetupRecord(file_, &saved), SetupLoad::kOk);
  EXPECT_EQ(saved.baud, 14);
}

TEST_F(SetupFormTest, RouteChangeReopensTheLink) {
  ASSERT_NE(ConnectLink(), nullptr);
  // Up edits from the last field, the route: "5,12".
  console.Type("\x8b" "5,12\rN");
  EXPECT_NE(ConfigureThisComputer(), nullptr);
  ASSERT_EQ(fake.opens.size(), 2u);
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(fake.opens.back().route.count, 2);
  EXPECT_EQ(fake.opens.back().route.drops[1], 12);
  EXPECT_FALSE(Saved());
}

TEST_F(SetupFormTest, ChoosingModbusRtuGivesDrop255) {
  // Three steps from Sy/Max COM: to Modbus RTU; its 8 fields accepted.
  console.Type("   \r\r\r\r\r\r\r\r\rN");
  EXPECT_NE(ConfigureThisComputer(), nullptr);
  ASSERT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.opens[0].kind, "rtu");
  EXPECT_EQ(fake.opens[0].drop, 255);
  EXPECT_EQ(::Setup().record.connection_type, kConnModbusRtu);
}

// A drop is one byte on every link: a larger one is refused with a message
// and the field is edited again, never cut to its low 8 bits.
TEST_F(SetupFormTest, DropsAbove255AreRefused) {
  struct Case {
    const char* name;
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      // To Modbus RTU, through its first 7 fields, 300 as the drop.
      {"modbus drop", "   \r\r\r\r\r\r\r\r300\r\x9A\rN", "Drop 300 is above 255"},
      // Sy/Max: Up edits from the route.
      {"sy/max route", "\x8b" "5,256\r\x9A\rN", "Drop 256 is above 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::Setup().record = SetupRecord{};
    fake.opens.clear();
    console.ClearLog();
    console.Type(c.keys);
    EXPECT_NE(ConfigureThisComputer(), nullptr);
    EXPECT_TRUE(Showed(console, c.message));
    ASSERT_EQ(fake.opens.size(), 1u);
    const auto& open = fake.opens.back();
    EXPECT_EQ(open.kind == "rtu" ? open.drop : open.route.drops[1], 255);
    if (::Setup().current_link && ::Setup().link.close) ::Setup().link.close(::Setup().current_link);
    ::Setup().current_link = nullptr;
  }
}

TEST_F(SetupFormTest, EscAfterChangesRestoresTheRecord) {
  // To Gateway and back out: the route rule and the type are undone.
  console.Type("  \x1b\x9A");
  EXPECT_EQ(ConfigureThisComputer(), nullptr);
  EXPECT_TRUE(Showed(console, "Edit aborted by ESC. Modifications lost."));
  EXPECT_EQ(::Setup().record, SetupRecord{});
  EXPECT_TRUE(fake.opens.empty());
}

TEST_F(SetupFormTest, RegisterViewerEscRestoresAndEnterOffersSaveEvenUnchanged) {
  console.Type(" \r\x1b\x9A");  // Priority changed, then Esc in the next field
  ConfigureRegisterViewer(1);
  EXPECT_EQ(::Setup().record.rv_priority, 0);
  EXPECT_TRUE(Showed(console, "Edit aborted by ESC. Modifications lost."));
  EXPECT_FALSE(Saved());

  console.Type("\r\r\r\r\r\rY");  // nothing changed
  ConfigureRegisterViewer(1);
  EXPECT_TRUE(Saved());
}

TEST_F(SetupFormTest, RegisterViewerValidatorsCorrectTheValue) {
  struct Case {
    const char* keys;
    const char* message;
    uint16_t SetupRecord::*field;
    uint16_t value;
  };
  const Case cases[] = {
      {"\r\r25\r\x9A\r\r\r\r", "Register Viewer size must be <= 20",
       &SetupRecord::rv_screen_size, 20},
      {"\r\r0\r\x9A\r\r\r\r", "Register Viewer size must be >= 1", &SetupRecord::rv_screen_size,
       1},
      {"\r\r\r0\r\x9A\r\r\r", "Register Viewer start must be >= 1",
       &SetupRecord::rv_start_register, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ::Setup().record = SetupRecord{};
    ::Setup().record.*c.field = 7;
    console.ClearLog();
    console.Type(c.keys);
    ConfigureRegisterViewer(0);
    EXPECT_TRUE(Showed(console, c.message));
    EXPECT_EQ(::Setup().record.*c.field, c.value);
  }
}

TEST_F(SetupFormTest, TerminalFormSavesOnlyChanges) {
  ::Setup().record.term_port = 1;
  console.Type("\r\r\r\r\r");  // unchanged: no question
  ConfigureTerminal(1);
  EXPECT_FALSE(Saved());
  // The port is shown as a whole device path, not cut to a Windows name.
  std::string first_port_text;
  for (const auto& run : console.Runs())
    if (run.row0 == 6 && run.col0 == 45) {
      first_port_text = run.text;
      break;
    }
  EXPECT_EQ(first_port_text.substr(0, 12), "/dev/ttyUSB0");
  console.Type("\r \r\r\r\rY");  // baud rate moved on
  ConfigureTerminal(1);
  EXPECT_EQ(::Setup().record.term_baud, 14);
  EXPECT_TRUE(Saved());
}

}  // namespace
