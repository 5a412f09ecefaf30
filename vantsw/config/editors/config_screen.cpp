#include "vantsw/config/editors/config_screen.h"

#include <cstdio>
#include <string>

#include "vantsw/config/editors/config_screen_idle.h"
#include "vantsw/config/editors/layout_editor.h"
#include "vantsw/config/editors/map_editor.h"
#include "vantsw/config/option_texts.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {
namespace {

constexpr int kFieldCount = 11;
constexpr int kValueColumn = 52;

struct FieldPlace {
  int row;
  int width;
};
constexpr FieldPlace kPlaces[kFieldCount] = {{5, 3},  {6, 3},  {7, 3},  {8, 3},  {9, 6}, {10, 3},
                                             {11, 3}, {13, 6}, {15, 5}, {16, 4}, {17, 3}};

const LabelEntry kLabels[] = {
    {5, 8, "Disable outputs", 0},
    {6, 8, "Auto reconfigure on error", 0},
    {7, 8, "Restore configuration on Reconfig Request", 0},
    {8, 8, "Allowed to run with module errors active", 0},
    {9, 8, "Inputs on loss of communications", 0},
    {10, 8, "Auto restart after error halt", 0},
    {11, 8, "Stop PLC on error", 0},
    {13, 8, "Consecutive CRC errors to halt on", 0},
    {15, 8, "Serial port baud rate", 0},
    {16, 8, "Serial port parity", 0},
    {17, 8, "Sy/Max error check", 0},
    {19, 8, "Use up and down arrows to select a field.", 0},
    {20, 8, "Use space bar to toggle value, or type a new number.", 0},
    {22, 8, "Type F3 to edit intended Interbus-S system layout", 0},
    {22, 13, "F3", 2},
    {23, 8, "Type F5 to edit I/O Map table", 0},
    {23, 13, "F5", 2},
    {0, 0, nullptr, 0}};

// Option word 1 bit of fields 0 to 6.
constexpr std::uint16_t kBits[7] = {kOptDisableOutputs, kOptAutoReconfigure, kOptRestoreConfig,
                                    kOptRunWithErrors,  kOptFreezeInputs,    kOptNoAutoRestart,
                                    kOptNoStopPlc};

class ConfigScreen {
 public:
  ConfigScreen(ConfigState& state, bool online, ModuleLink* link)
      : state_(state), cfg_(state.working), online_(online), link_(link) {}

  void Run();

 private:
  void Loop();
  void DrawForm();
  void DrawValues();
  std::string ValueText(int field) const;
  int NextKey(bool& giveUp);
  void HandleKey(int key);
  void Changed() { state_.configChanged = 1; }

  ConfigState& state_;
  ModuleConfig& cfg_;
  bool online_;
  ModuleLink* link_;
  int field_ = 0;
  bool digitEntry_ = false;
  bool redraw_ = true;
  bool leave_ = false;
};

std::string ConfigScreen::ValueText(int field) const {
  const std::uint16_t o1 = cfg_.option1, o3 = cfg_.option3;
  switch (field) {
    case 4: return InputsText(o1);
    case 5: case 6: return YesNo(!(o1 & kBits[field]));
    case 7: {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%3u", static_cast<unsigned>(cfg_.option2));
      return buf;
    }
    case 8: return BaudText(o3);
    case 9: return ParityText(o3);
    case 10: return ErrorCheckText(o3);
    default: return YesNo(o1 & kBits[field]);
  }
}

void ConfigScreen::DrawForm() {
  ClearToEnd(3, 1);
  DrawLabels(kLabels);
  if (online_) {
    PutText("ONLINE", 3, 37, 0, ' ', 2);
    PutText("Type F9 to change Comm parameters of this computer", 24, 8, 0, ' ', 0);
    PutText("F9", 24, 13, 0, ' ', 2);
    PutText("Scan Time", 4, 62, 0, ' ', 0);
    PutText("mS", 4, 79, 0, ' ', 0);
  } else {
    PutText("OFFLINE", 3, 37, 0, ' ', 2);
  }
}

void ConfigScreen::DrawValues() {
  for (int f = 0; f < kFieldCount; ++f)
    PutText(ValueText(f).c_str(), kPlaces[f].row, kValueColumn, kPlaces[f].width, ' ', f == field_ ? 3 : 2);
}

// Offline: waits for a key. Online: while no key waits, writes pending
// option changes or reads the options and scan time back. giveUp is set
// when the operator leaves a link error with Esc.
int ConfigScreen::NextKey(bool& giveUp) {
  if (!online_) return GetKey(-1);
  for (;;) {
    const int key = GetKey(0);
    if (key != 0) return key;
    bool ok;
    if (state_.configChanged) {
      const std::uint16_t words[3] = {cfg_.option1, cfg_.option2, cfg_.option3};
      ok = link_ && link_->WriteRegisters(1795, words, 3);
      if (ok) state_.configChanged = 0;
    } else {
      std::uint16_t regs[7] = {};
      ok = link_ && link_->ReadRegisters(1795, regs, 7);
      if (ok) {
        cfg_.option1 = regs[0];
        cfg_.option2 = regs[1];
        cfg_.option3 = regs[2];
        WinPrintf("%u.%u", 4, 72, 6, ' ', 2, regs[6] / 10u, regs[6] % 10u);
        DrawValues();
      }
    }
    if (!ok && !ErrorWindow(link_ ? link_->LastError().c_str() : kNoLinkError)) {
      giveUp = true;
      return 0;
    }
  }
}

void ConfigScreen::HandleKey(int key) {
  std::uint16_t& o2 = cfg_.option2;
  std::uint16_t& o3 = cfg_.option3;
  switch (key) {
    case kKeyEnter: case kKeyDown:
      if (field_ < kFieldCount - 1) ++field_;
      digitEntry_ = false;
      return;
    case kKeyUp:
      if (field_ > 0) --field_;
      digitEntry_ = false;
      return;
    case kKeyHome: case kKeyPageUp:
      field_ = 0;
      digitEntry_ = false;
      return;
    case kKeyEnd: case kKeyPageDown:
      field_ = 9;
      digitEntry_ = false;
      return;
    case ' ': case '+': case '-': {
      const bool up = key != '-';
      if (field_ < 7) {
        cfg_.option1 ^= kBits[field_];
      } else if (field_ == 7) {
        if (up) ++o2;
        else if (o2 != 0) --o2;
      } else if (field_ == 8) {
        const unsigned index = (o3 + (up ? 1u : 15u)) & kOptBaudMask;
        o3 = static_cast<std::uint16_t>((o3 & ~kOptBaudMask) | index);
      } else {
        o3 ^= field_ == 9 ? kOptParityNone : kOptCrc;
      }
      Changed();
      return;
    }
    case kKeyDelete:
      if (field_ == 7) o2 = 0, Changed();
      return;
    case kKeyBackspace:
      if (field_ == 7) o2 = static_cast<std::uint16_t>(o2 / 10), Changed();
      return;
    case kKeyF3:
    case kKeyF5: {
      const ModuleConfig before = cfg_;
      if (key == kKeyF3)
        RunLayoutEditor(state_, online_, link_);
      else
        RunMapEditor(state_, online_, link_);
      // Offline, layout and map edits are as unsaved as option edits: Quit
      // must ask about them too. (Online they went to the module, and the
      // flag there means "option words not yet written".)
      if (!online_ && !(cfg_ == before)) Changed();
      // An Esc typed while the editor waited for the link was the editor's
      // own; it must not end this screen as well.
      if (online_) ClearConfigScreenLeave();
      redraw_ = true;
      return;
    }
    case kKeyF9:
      if (online_ && link_) link_->ChangeCommSetup();
      return;
    case kKeyEsc:
      leave_ = true;
      return;
    default:
      if (key >= '0' && key <= '9' && field_ == 7) {
        if (!digitEntry_) o2 = 0;
        o2 = static_cast<std::uint16_t>(o2 * 10 + (key - '0'));
        digitEntry_ = true;
        Changed();
      } else if (IsTypedCharacter(key)) {
        Beep();  // a character no field takes
      }
      return;
  }
}

void ConfigScreen::Run() {
  if (online_) {
    ClearConfigScreenLeave();
    if (link_) link_->InstallIdleRoutine(ConfigScreenIdle, 0);
    if (!link_ || !link_->FetchConfig(cfg_)) {
      ErrorWindow(link_ ? link_->LastError().c_str() : kNoLinkError);
      return;
    }
  } else {
    PutText("OFFLINE", 3, 37, 0, ' ', 2);
  }
  // Online the flag also stands for "option words not yet written to the
  // module", and a successful write clears it. Edits of the configuration
  // in memory that no file has received yet must outlive that use, or Quit
  // would stop asking about them.
  const bool unsavedInMemory = online_ && state_.configChanged;
  if (online_) state_.configChanged = 0;
  Loop();
  if (unsavedInMemory) state_.configChanged = 1;
}

void ConfigScreen::Loop() {
  while (!leave_) {
    if (redraw_) {
      DrawForm();
      field_ = 0;
      digitEntry_ = false;
      redraw_ = false;
    }
    DrawValues();
    bool giveUp = false;
    const int key = NextKey(giveUp);
    if (giveUp) return;
    HandleKey(key);
    // Esc typed while the link was waiting: end after the key in progress.
    if (online_ && ConfigScreenLeaveRequested()) leave_ = true;
  }
  // A change typed just before Esc has had no idle moment to reach the
  // module yet; write it now rather than lose it.
  if (online_ && state_.configChanged) {
    const std::uint16_t words[3] = {cfg_.option1, cfg_.option2, cfg_.option3};
    if (link_ && link_->WriteRegisters(1795, words, 3))
      state_.configChanged = 0;
    else
      ErrorWindow(link_ ? link_->LastError().c_str() : kNoLinkError);
  }
  ClearToEnd(4, 1);
}

}  // namespace

void RunConfigScreen(ConfigState& state, bool online, ModuleLink* link) {
  ConfigScreen(state, online, link).Run();
}

}  // namespace vantsw::config
