#include "vantsw/ui/forms/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console_fixture.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/keys.h"

namespace {

const char kFormExits[] = "\r\x1b\x91";  // Enter, Esc, F1
const std::string kF10 = "\x9a";

class FieldsTest : public ConsoleTest {};

TEST_F(FieldsTest, NumberFieldStoresAndShowsTheValue) {
  std::uint16_t value = 42;
  FieldDescriptor f{.row = 6, .col = 30, .width = 6, .type = kTypeUShort, .variable = &value,
                    .flags = 0x802};
  console.Type("17\r");
  EXPECT_EQ(AcceptField(&f, kFormExits, kEditFromBuffer), kKeyEnter);
  EXPECT_EQ(value, 17);
  EXPECT_EQ(console.Text(6, 30, 6), "17    ");
  EXPECT_EQ(ShadowStyle(5, 29), 2);
}

TEST_F(FieldsTest, BadTextWithEnterIsEditedAgainOtherKeysLeave) {
  std::uint16_t value = 42;
  FieldDescriptor f{.row = 6, .col = 30, .width = 6, .type = kTypeUShort, .variable = &value,
                    .flags = 0x802};
  console.Type("70000\r" + kF10 + "123\r");
  EXPECT_EQ(AcceptField(&f, kFormExits, kEditFromBuffer), kKeyEnter);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(console.KeysLeft(), 0u);

  console.Type("70000\x91" + kF10);
  EXPECT_EQ(AcceptField(&f, kFormExits, kEditFromBuffer), kKeyF1);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(console.Text(6, 30, 6), "123   ");
}

TEST_F(FieldsTest, RefusedTextNeverReachesTheVariable) {
  // The phone parser stores the digits before it counts them; leaving the
  // field with an arrow must not keep that half-checked text.
  char phone[11] = "5551234";
  FieldDescriptor f{.row = 6, .col = 30, .width = 14, .type = kTypePhone, .variable = phone,
                    .flags = 0x802};
  console.Type("12345678\x8a" + kF10);
  EXPECT_EQ(AcceptField(&f, "\r\x1b\x8a", kEditFromBuffer), kKeyDown);
  EXPECT_STREQ(phone, "5551234");
  EXPECT_EQ(console.Text(6, 30, 12), "() 555-1234 ");
}

int SizeAtMost20(void* variable, int, const FieldDescriptor*) {
  auto* v = static_cast<std::uint16_t*>(variable);
  if (*v <= 20) return 1;
  ErrorMessage("Register Viewer size must be <= 20");
  *v = 20;
  return 0;
}

// The setup forms learn from the stored value that something was typed
// before Esc, and then report the changes as thrown away.
TEST_F(FieldsTest, EscStoresWhatParsesWithoutFurtherChecks) {
  std::uint16_t value = 5;
  FieldDescriptor f{.row = 6, .col = 30, .width = 6, .type = kTypeUShort, .variable = &value,
                    .validator = SizeAtMost20, .flags = 0x802};
  console.Type("99\x1b");  // no validator message to acknowledge
  EXPECT_EQ(AcceptField(&f, kFormExits, kEditFromBuffer), kKeyEsc);
  EXPECT_EQ(value, 99);
  console.Type("\x19\x1b");  // emptied: refused, but no error window either
  EXPECT_EQ(AcceptField(&f, kFormExits, kEditFromBuffer), kKeyEsc);
  EXPECT_EQ(value, 99);
  EXPECT_EQ(console.Text(6, 30, 3), "99 ");
}

TEST_F(FieldsTest, RefusingValidatorCorrectsAndTheFieldStartsFromIt) {
  std::uint16_t size = 10;
  FieldDescriptor f{.row = 6, .col = 30, .width = 3, .type = kTypeUShort, .variable = &size,
                    .validator = SizeAtMost20, .flags = 0x802};
  console.Type("25\r" + kF10 + "\r");
  EXPECT_EQ(AcceptField(&f, kFormExits, kEditFromBuffer), kKeyEnter);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(FieldsTest, NegativeTypeMayStayEmpty) {
  char host[31] = "old";
  FieldDescriptor optional{.row = 8, .col = 30, .width = 30, .type = -kTypeText,
                           .variable = host, .flags = 0x802};
  console.Type("\x19\r");  // ctrl-Y, Enter: no error window to acknowledge
  EXPECT_EQ(AcceptField(&optional, kFormExits, kEditFromBuffer), kKeyEnter);
  EXPECT_STREQ(host, "");  // emptied, not the old text back
  std::strcpy(host, "old");

  FieldDescriptor required = optional;
  required.type = kTypeText;
  console.Type("\x19\r" + kF10 + "new\r");
  EXPECT_EQ(AcceptField(&required, kFormExits, kEditFromBuffer), kKeyEnter);
  EXPECT_STREQ(host, "new");
}

TEST_F(FieldsTest, StateFieldIsTypedInUpperCase) {
  std::uint16_t state = 0;
  FieldDescriptor f{.row = 6, .col = 30, .width = 2, .type = kTypeState, .variable = &state,
                    .flags = 2};
  console.Type("tx\r");
  AcceptField(&f, kFormExits, 0);
  EXPECT_EQ(state, 44);
}

TEST_F(FieldsTest, ChoiceKeys) {
  static const char* const kYesNo[] = {"YES", "NO", nullptr};
  static const char* const kThree[] = {"A", "BB", "C", nullptr};
  struct Case {
    const char* const* list;
    std::uint16_t start;
    std::string keys;
    int want;
  } cases[] = {
      {kYesNo, 0, "Y", 1},       // forward, not by letter
      {kYesNo, 1, "N", 0},
      {kYesNo, 1, "Y", 1},       // no wrap at the end
      {kYesNo, 0, "n", 0},
      {kYesNo, 1, " ", 0},       // Space wraps around
      {kYesNo, 0, "\x8c", 1},    // so does Left
      {kThree, 2, "\x8d", 0},
      {kThree, 0, "++-", 1},
      {kThree, 7, "", 1},        // a stored index past the list wraps
      {kYesNo, 0, "Zq", 0},      // other keys are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::uint16_t index = c.start;
    console.Type(c.keys + "\r");
    EXPECT_EQ(ChoiceField(6, 30, c.list, &index, kFormExits, 2), kKeyEnter);
    EXPECT_EQ(index, c.want);
  }
  // Esc ends the choice like any exit key: the choice is stored.
  std::uint16_t index = 0;
  console.Type("\x8d\x1b");
  EXPECT_EQ(ChoiceField(6, 30, kThree, &index, kFormExits, 2), kKeyEsc);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(console.Text(6, 30, 2), "BB");
  EXPECT_EQ(ShadowStyle(5, 29), 2);
}

TEST_F(FieldsTest, ShowChoiceMarksIndexesOutsideTheList) {
  static const char* const kList[] = {"ONE", "TWO", nullptr};
  ShowChoice(3, 1, kList, 1, 7, 0);
  EXPECT_EQ(console.Text(3, 1, 7), "TWO    ");
  ShowChoice(3, 1, kList, 2, 7, 0);
  EXPECT_EQ(console.Text(3, 1, 7), "INVALID");
  ShowChoice(3, 1, kList, -1, 7, 0);
  EXPECT_EQ(console.Text(3, 1, 7), "INVALID");
}

TEST_F(FieldsTest, NumberListEntry) {
  std::uint16_t list[9] = {1, 9};
  console.Type("3, 7,12\r");
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802), kKeyEnter);
  EXPECT_EQ(list[0], 3);
  EXPECT_EQ(list[1], 3);
  EXPECT_EQ(list[2], 7);
  EXPECT_EQ(list[3], 12);
  EXPECT_EQ(console.Text(6, 30, 8), "3,7,12  ");

  console.Type("\x19\r");
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802 | kEditFromBuffer), kKeyEnter);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(console.Text(6, 30, 5), "NONE ");

  // A ninth value would be lost: the text is refused and edited again.
  console.Type("1,2,3,4,5,6,7,8,9\r" + kF10 + "\x08\x08\r");
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802), kKeyEnter);
  EXPECT_EQ(list[0], 8);
  EXPECT_EQ(list[8], 8);

  // With an arrow a refused text leaves the field, the list as it was.
  console.Type("1,2,3,4,5,6,7,8,9\x8a" + kF10);
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802), kKeyDown);
  EXPECT_EQ(list[0], 8);

  // Esc keeps the old list; the arrows end the entry as well.
  console.Type("5\x1b" "5\x8a");
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802), kKeyEsc);
  EXPECT_EQ(list[0], 8);
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802), kKeyDown);
  EXPECT_EQ(list[0], 1);
}

TEST_F(FieldsTest, NumberListTooLongToShowSurvivesBeingPassed) {
  // Eight five-digit values need 47 columns; the entry shows 31 of them.
  const std::uint16_t before[9] = {8, 10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008};
  std::uint16_t list[9];
  std::memcpy(list, before, sizeof list);
  console.Type("\x8a");
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802 | kEditFromBuffer), kKeyDown);
  EXPECT_EQ(std::memcmp(list, before, sizeof list), 0);

  console.Type("\x19" "1,2\r");  // a changed text is taken as usual
  EXPECT_EQ(EditNumberList(6, 30, list, 0x802 | kEditFromBuffer), kKeyEnter);
  EXPECT_EQ(list[0], 2);
}

TEST_F(FieldsTest, ShowFieldsAndLabels) {
  std::uint16_t port = 502;
  std::uint16_t route[9] = {0};
  std::uint16_t parity = 1;
  std::uint32_t hundredths = 1250;
  static const char* const kParity[] = {"NONE", "EVEN", "ODD", nullptr};
  const FieldDescriptor fields[] = {
      {.row = 3, .col = 20, .width = 6, .type = kTypeUShort, .variable = &port,
       .flags = 2 | kEditOverwrite},
      {.row = 4, .col = 20, .width = 31, .type = kTypeNumberList, .variable = route, .flags = 2},
      {.row = 5, .col = 20, .width = 4, .type = kTypeChoice, .variable = &parity,
       .choices = kParity, .flags = 2},
      {.row = 6, .col = 20, .width = 8, .type = kTypeHundredths, .variable = &hundredths,
       .flags = 2},
  };
  const LabelEntry labels[] = {{3, 5, "Port", 0}, {5, 5, "Parity", 4}, {0, 0, nullptr, 0}};
  DrawLabels(labels);
  ShowFields(fields, 0, 3, 0);
  EXPECT_EQ(console.Text(3, 5, 4), "Port");
  EXPECT_EQ(ShadowStyle(4, 4), 4);
  EXPECT_EQ(console.Text(3, 20, 6), "502000");  // '0' fill
  EXPECT_EQ(console.Text(4, 20, 5), "NONE ");
  EXPECT_EQ(console.Text(5, 20, 4), "EVEN");
  EXPECT_EQ(console.Text(6, 20, 8), "12.50   ");
}

class FormTest : public FieldsTest {
 protected:
  std::uint16_t a = 1, b = 2, c = 3;
  FieldDescriptor form[3] = {
      {.row = 3, .col = 20, .width = 5, .type = kTypeUShort, .variable = &a, .flags = 0x802},
      {.row = 4, .col = 20, .width = 5, .type = kTypeUShort, .variable = &b, .flags = 0x802},
      {.row = 5, .col = 20, .width = 5, .type = kTypeUShort, .variable = &c, .flags = 0x802},
  };
};

TEST_F(FormTest, EnterWalksDownAndEndsAfterTheLastField) {
  console.Type("10\r20\r30\r");
  EXPECT_EQ(EditFields(form, 0, 2, 0, "\r\x1b\x91", kEditFromBuffer), kKeyEnter);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(c, 30);
}

TEST_F(FormTest, ArrowsLeaveAtTheEndsOtherKeysAtOnce) {
  console.Type("\x8b");
  EXPECT_EQ(EditFields(form, 0, 2, 0, "\r\x1b", kEditFromBuffer), kKeyUp);
  console.Type("\x8a\x8a");
  EXPECT_EQ(EditFields(form, 0, 2, 1, "\r\x1b", kEditFromBuffer), kKeyDown);
  console.Type("\x8a" "7\x91");
  EXPECT_EQ(EditFields(form, 0, 2, 0, "\r\x1b\x91", kEditFromBuffer), kKeyF1);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(FormTest, AFieldLeftOnceStartsFromItsValue) {
  // Fields start empty. After "5" Down the first field starts from 5, so
  // Enter keeps it; the second, left empty with Up, was refused (F10) and
  // kept its value, and now starts from it too.
  console.Type("5\x8a\x8b" + kF10 + "\r\r9\r");
  EXPECT_EQ(EditFields(form, 0, 2, 0, "\r\x1b", 0), kKeyEnter);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 9);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

// The program ends, but only after the terminal has been given back.
class RecordingConsole : public MemoryConsole {
 public:
  void Close() override {
    std::fprintf(stderr, "terminal restored\n");
    MemoryConsole::Close();
  }
};

void EditFieldOfTypeWithoutEntryRule() {
  RecordingConsole console;
  ScreenInit(&console);
  std::uint32_t v = 0;
  FieldDescriptor f{.row = 3, .col = 20, .width = 5, .type = 23, .variable = &v};
  console.Type("\x9a");  // F10 acknowledges the error window
  AcceptField(&f, "\r", 0);
}

TEST(AcceptFieldDeathTest, IllegalTypeCodeRestoresTheTerminalThenEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EditFieldOfTypeWithoutEntryRule(), ::testing::ExitedWithCode(1),
              "terminal restored\nIllegal DataType code passed to AcceptField");
}

}  // namespace
