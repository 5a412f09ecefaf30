// The register viewer's screen: polling as fast as the link answers, with
// keys taking over at once through the key-pending flag that the link's
// idle routine raises while a read waits.
#include "vantsw/tools/register_viewer.h"

#include <cstring>
#include <string>

#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/tools/register_viewer_state.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace vantsw::tools {
namespace {

constexpr int kStatusLineRow = 25, kStatusLineCol = 40, kStatusLineWidth = 40;

void DrawFrame() {
  ClearToEnd(4, 1);
  PutText("REGSTR   HEX   UNSIGN  SIGNED         BINARY          STAT", 4, 1, 0, ' ', kStyleHighlight);
  PutText("VR&D Sy/Max - Modbus", 6, 60, 0, ' ', 0);
  PutText(" Register Viewer", 7, 62, 0, ' ', 0);
  PutText("Press F2 for Help", 9, 62, 0, ' ', 0);
  PutText("F2", 9, 68, 0, ' ', kStyleBright);
  PutText("F8 for Register Config", 10, 59, 0, ' ', 0);
  PutText("F8", 10, 59, 0, ' ', kStyleBright);
  PutText("F9 for Serial Config", 11, 60, 0, ' ', 0);
  PutText("F9", 11, 60, 0, ' ', kStyleBright);
}

void ShowHelp(int, int) {
  Popup* popup = PopupOpen(6, 38, 22, 79, "REGISTER VIEWER HELP");
  static const struct {
    int row;
    const char* text;
  } kLines[] = {
      {8, "Up and Down arrows to select register,"},
      {9, "Page Up and Page Down to change by 10,"},
      {10, "Left and Right arrows to select radix,"},
      {11, "0..9, A..F to enter new value,"},
      {12, "ENTER to update without moving,"},
      {13, "F10 to acknowledge error,"},
      {15, "When on the BINARY field, use left"},
      {16, "and right arrows to select the desired"},
      {17, "bit and enter '0' or '1'."},
      {18, "F9 to change link setup"},
      {19, "ESC to exit Register Viewer."},
      {21, "Press any key to close help window."},
  };
  for (const auto& line : kLines) PutText(line.text, line.row, 40, 0, ' ', 0);
  // A key typed while a read was waiting is the one that closes the help:
  // it is taken here, not handled by the viewer afterwards.
  WaitKey();
  Setup().key_pending = 0;
  StuffKey(kKeyEnter);  // the viewer refreshes at once
  PopupClose(&popup);
}

// A fast link can answer inside one wait step, before its idle routine
// ever runs, so the polling loop looks at the keyboard itself as well.
// The flag alone is not trusted: a flag whose key something else has taken
// meanwhile would stop the polling until the next key.
bool KeyPending() {
  SetupState& s = Setup();
  if (KeysQueued() > 0) {
    if (!s.key_pending) s.key_pending = 1;
    return true;
  }
  if (TakeTypedKey() == 0) {
    s.key_pending = KeysQueued() > 0 ? s.key_pending : 0;
    return KeysQueued() > 0;
  }
  return true;
}

class Viewer {
 public:
  explicit Viewer(int status_offset) : status_offset_(status_offset) {}
  LinkHandle* Run();

 private:
  LinkHandle* Link() const { return CurrentLink(); }
  void ApplyOptions(int priority);
  bool Read(int first, int count, std::uint16_t* values);
  bool Write(int reg, std::uint16_t value);
  // One pass: false when polling stops (a key is pending).
  bool Poll();
  void DrawLabel(int row);
  void DrawRow(int row);
  void DrawStatusCells(bool drawn_ok);
  void DrawError();
  // The key after polling; false when the viewer ends.
  bool HandleKey();
  int Entry(int key);
  bool Command(int key);
  void Refit();

  int status_offset_;
  ViewerSettings settings_;
  ViewerPosition pos_;
  int shown_size_ = 0;
  std::uint16_t values_[kViewerMaxRows] = {};
  std::uint16_t status_[kViewerMaxRows] = {};
  bool status_ok_ = false;
  bool ending_ = false;
  int priority_ = 0;  // as the viewer started: the link keeps it until the end
};

void Viewer::ApplyOptions(int priority) {
  if (Link()) LinkSetOptions(Link(), Setup().record.error_check != 0, priority);
}

bool Viewer::Read(int first, int count, std::uint16_t* values) {
  if (settings_.input_set) return LinkReadInputRegisters(Link(), 0, first, count, values) != 0;
  return LinkReadRegisters(Link(), first, count, values) != 0;
}

bool Viewer::Write(int reg, std::uint16_t value) {
  if (settings_.input_set) return LinkWriteInputRegisters(Link(), reg, 1, &value) != 0;
  return LinkWriteRegisters(Link(), reg, 1, &value) != 0;
}

// Settings follow the record at every pass (F8 acts at once); a smaller
// screen size leaves rows behind that must go.
void Viewer::Refit() {
  settings_ = EffectiveSettings(Setup().record);
  if (settings_.size != shown_size_) {
    for (int row = kViewerTopRow + settings_.size; row < kViewerTopRow + kViewerMaxRows; ++row)
      PutText("", row, 1, 58, ' ', 0);
    shown_size_ = settings_.size;
  }
  ApplyBounds(pos_, settings_.size);
}

void Viewer::DrawLabel(int row) {
  const std::string label = RegisterLabel(settings_.input_set, pos_.first + row - kViewerTopRow);
  const bool selected = row == pos_.row && pos_.column == kColRegister;
  PutText(label.c_str(), row, 1, 7, ' ', selected ? kStyleBright : kTextRight);
}

void Viewer::DrawRow(int row) {
  const int i = row - kViewerTopRow;
  const std::uint16_t v = values_[i];
  const bool cursor = row == pos_.row;
  auto style = [&](int column) { return cursor && pos_.column == column ? kStyleBright : 0; };
  DrawLabel(row);
  WinPrintf(" %04X", row, 9, 6, ' ', style(kColHex), v);
  WinPrintf(" %6u", row, 15, 8, ' ', style(kColUnsigned), v);
  WinPrintf(" %6d", row, 23, 8, ' ', style(kColSigned), static_cast<std::int16_t>(v));
  WinPrintf(" %s", row, 31, 21, ' ', style(kColBinary), BinaryText(v).c_str());
}

void Viewer::DrawStatusCells(bool drawn_ok) {
  for (int i = 0; i < settings_.size; ++i) {
    const int row = kViewerTopRow + i;
    if (drawn_ok) {
      WinPrintf("%04X", row, 55, 4, ' ', 0, status_[i]);
      continue;
    }
    const int style = row == pos_.row ? kStyleBright : 0;
    PutText(settings_.status_column ? "----" : "", row, 55, 4, ' ', static_cast<uint32_t>(style));
  }
}

void Viewer::DrawError() {
  for (int i = 0; i < settings_.size; ++i) {
    const int row = kViewerTopRow + i;
    DrawLabel(row);  // which registers failed
    PutText("ERROR", row, 10, 20, ' ', row == pos_.row ? kStyleBright : kStyleAlert);
    PutText("", row, 31, 21, ' ', 0);
  }
}

bool Viewer::Poll() {
  Refit();
  SetupState& s = Setup();
  if (!Read(pos_.first, settings_.size, values_)) {
    if (KeyPending()) {
      PutText(LinkLastError(Link()), kStatusLineRow, kStatusLineCol, kStatusLineWidth, ' ', kStyleAlert);
      return false;
    }
    DrawError();
    if (ErrorWindow(LinkLastError(Link()))) {
      if (settings_.identify && !IdentifyModule("")) ending_ = true;
      return !ending_;
    }
    s.key_pending = 2;
    StuffKey(kKeyEsc);
    return false;
  }
  PutText("", kStatusLineRow, kStatusLineCol, kStatusLineWidth, ' ', 0);
  for (int i = 0; i < settings_.size; ++i) {
    if (KeyPending()) break;
    DrawRow(kViewerTopRow + i);
  }
  if (settings_.status_column) {
    if (KeyPending()) return false;
    status_ok_ = LinkReadRegisters(Link(), pos_.first + status_offset_, settings_.size, status_) != 0;
    if (status_ok_) {
      DrawStatusCells(true);
      return true;
    }
  }
  if (KeyPending()) return false;
  DrawStatusCells(false);
  return true;
}

int Viewer::Entry(int key) {
  static const struct {
    int col, width;
    const char* accepted;
    const char* exits;
    std::uint32_t flags;
  } kEntries[] = {
      {},
      {1, 7, "0-9", "\r\x1b\x8a\x8b\x8c\x8d\x91\xba\xbb\xb1\x98\x99", 0xA02},
      {10, 6, "0-9A-F", "\r\x1b\x8a\x8b\x8c\x8d\xba\xbb\xb1\x98\x99", 0x1A02},
      {16, 6, "0-9", "\r\x1b\x8a\x8b\x8c\x8d\xba\xbb\xb1\x98\x99", 0xA02},
      {24, 6, "-0-9", "\r\x1b\x8a\x8b\x8c\x8d\xba\xbb\xb1\x98\x99", 0xA02},
      {32, 19, " 01", "\r\x1b\x8a\x8b\xba\xbb\x98\x99", 0x10202},
  };
  const auto& e = kEntries[pos_.column];
  const int reg = pos_.CursorRegister();
  char text[32];
  std::snprintf(text, sizeof text, "%s", EntryText(pos_.column, reg, values_[pos_.row - kViewerTopRow]).c_str());
  // The typed key is the entry's first key; the binary entry starts on the
  // leftmost bit, so Home goes before it. Keys typed after it stay behind.
  int rest[kTypeAheadKeys];
  int n = 0;
  while (int queued = TakeQueuedKey()) rest[n++] = queued;
  if (pos_.column == kColBinary) StuffKey(kKeyHome);
  StuffKey(key);
  for (int i = 0; i < n; ++i) StuffKey(rest[i]);
  const int end = EditLine(text, pos_.row, e.col, e.width, ' ', e.accepted, e.exits, e.flags);
  if (pos_.column == kColRegister) {
    long number;
    if (EntryRegister(text, &number)) GoToRegister(pos_, settings_.size, number);
  } else {
    std::uint16_t value;
    // What the module holds shows at the next refresh; a refused write
    // simply leaves the old value there.
    if (EntryValue(pos_.column, text, &value)) Write(reg, value);
  }
  return end;
}

bool Viewer::Command(int key) {
  const int size = settings_.size;
  switch (key) {
    case kKeyDown: MoveDown(pos_, size); break;
    case kKeyUp: MoveUp(pos_, size); break;
    case kKeyPageDown: PageDown(pos_, size); break;
    case kKeyPageUp: PageUp(pos_, size); break;
    case kKeyLeft: MoveLeft(pos_); break;
    case kKeyRight: MoveRight(pos_); break;
    case kKeyHome: GoHome(pos_, size, settings_.start); break;
    case kKeyF8:
      ConfigureRegisterViewer(1);
      Refit();
      break;
    case kKeyF9: {
      ConfigureThisComputer();
      // Leaving the link form without a link leaves nothing to poll.
      if (!Link()) return false;
      ApplyOptions(priority_);
      if (settings_.identify && !IdentifyModule("")) return false;
      DrawFrame();
      shown_size_ = 0;
      Refit();
      break;
    }
    case kKeyEsc: return false;
    default: break;
  }
  ApplyBounds(pos_, settings_.size);
  return true;
}

bool Viewer::HandleKey() {
  int key = GetKey(-1);
  const bool starts_entry = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                            (key >= 'a' && key <= 'z') || key == '-';
  if (starts_entry) key = Entry(key);
  const bool go_on = Command(key);
  Setup().key_pending = 0;
  return go_on;
}

LinkHandle* Viewer::Run() {
  DrawFrame();
  AddHotKey(kKeyF2, ShowHelp);
  if (Link()) LinkSetIdleCallback(Link(), LinkIdleCallback, 0);
  Setup().key_pending = 0;
  Refit();
  priority_ = settings_.priority ? 1 : 0;
  pos_.first = settings_.start;
  ApplyBounds(pos_, settings_.size);
  ApplyOptions(priority_);
  bool running = Link() != nullptr && (!settings_.identify || IdentifyModule(""));
  while (running) {
    while (Poll()) {
    }
    running = !ending_ && HandleKey();
  }
  RemoveHotKey(kKeyF2);
  ClearToEnd(4, 1);
  ApplyOptions(0);
  Setup().key_pending = 0;
  return Link();
}

}  // namespace

LinkHandle* RunRegisterViewer(int status_offset) { return Viewer(status_offset).Run(); }

}  // namespace vantsw::tools
