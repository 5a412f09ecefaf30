// Letters typed on a UTF-8 terminal arrive as characters of the code page.
// Many share their one-byte codes with command keys (u grave with F7,
// e grave with Down, o circumflex with F3): in no editor may one of them
// run a command. Each is refused with a beep and changes nothing.
#include <functional>
#include <string>

#include "editor_fixture.h"
#include "vantsw/config/editors/config_screen.h"
#include "vantsw/config/editors/layout_editor.h"
#include "vantsw/config/editors/map_editor.h"

namespace vantsw::config {
namespace {

using namespace testing;

// u grave, e grave, u diaeresis, e acute, a grave, o diaeresis, a diaeresis,
// n tilde, c cedilla, sharp s; then o circumflex (F3's code), o grave (F5),
// e diaeresis (back-tab), i circumflex (Left), U diaeresis (F10), ae (F1),
// y diaeresis (F8), O diaeresis (F9); and a character the code page lacks.
const int kLetters[] = {0x97, 0x8A, 0x81, 0x82, 0x85, 0x94, 0x84, 0xA4, 0x87, 0xE1,
                        0x93, 0x95, 0x89, 0x8C, 0x9A, 0x91, 0x98, 0x99, kInputForeignCharacter};
constexpr int kLetterCount = sizeof kLetters / sizeof kLetters[0];

class TypedLettersTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    state.ResetToDefault();
    ModuleConfig& c = state.working;
    c.layoutCount = 3;
    c.layout[0] = 0x0102;
    c.layout[1] = 0x0233;
    c.layout[2] = 0x0103;
    c.map[0] = {600, 10, 2, 0, 0};
    c.map[1] = {700, 20, 1, 0x00FF, 3};
    c.option2 = 5;
  }
  void Letters() {
    for (int l : kLetters) console.Press({l});
  }
};

TEST_F(TypedLettersTest, NoEditorTakesALetterForAKey) {
  const struct {
    const char* what;
    std::string toSecondField;  // the letters are typed in two fields
    std::function<void()> run;
  } cases[] = {
      {"layout editor: ID, then disable field", kEnd, [this] { RunLayoutEditor(state, false, &link); }},
      {"map editor: from, then a bit field", "\t\t\t\t", [this] { RunMapEditor(state, false, &link); }},
      {"configuration screen: a choice, then the number field", "\r\r\r\r\r\r\r",
       [this] { RunConfigScreen(state, false, &link); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ModuleConfig before = state.working;
    console.ClearLog();
    Letters();
    console.Type(c.toSecondField);
    Letters();
    console.Type(kEsc);
    c.run();
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_TRUE(state.working == before) << "a letter changed the configuration";
    EXPECT_EQ(state.configChanged, 0);
    EXPECT_EQ(console.Beeps(), 2 * kLetterCount) << "each letter is refused with a beep";
  }
}

}  // namespace
}  // namespace vantsw::config
