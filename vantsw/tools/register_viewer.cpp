// The register viewer's screen: polling as fast as the link answers, with
// keys taking over at once through the key-pending flag that the link's
// idle routine raises while a read waits.
#include "vantsw/tools/register_viewer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/config/poll_pause.h"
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

// An entry is open: the help must leave it open, with nothing confirmed.
bool entry_open = false;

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
  // The viewer refreshes at once; inside an entry an Enter would confirm
  // whatever stood in the field, so the entry simply goes on.
  if (!entry_open) StuffKey(kKeyEnter);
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
  // The value of reg from the last read, when that read succeeded and
  // covered it.
  bool ReadValue(int reg, std::uint16_t* value) const;
  void WriteTyped(int reg, std::uint16_t value);
  // One pass: false when polling stops (a key is pending).
  bool Poll();
  void DrawLabel(int row);
  void DrawRow(int row);
  void DrawStatusCells(bool drawn_ok);
  void DrawError();
  // The key after polling; false when the viewer ends.
  bool HandleKey();
  int Entry(int key);
  int TextEntry(int key);
  int BinaryEntry(int key);
  bool Command(int key);
  void Refit();

  int status_offset_;
  ViewerSettings settings_;
  ViewerPosition pos_;
  int shown_size_ = 0;
  std::uint16_t values_[kViewerMaxRows] = {};
  int values_first_ = 0;  // register of values_[0]; 0 when the last read failed
  int values_count_ = 0;
  bool hold_status_ = false;  // a failed write's text stays until the next key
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

bool Viewer::ReadValue(int reg, std::uint16_t* value) const {
  if (values_first_ == 0 || reg < values_first_ || reg >= values_first_ + values_count_) return false;
  *value = values_[reg - values_first_];
  return true;
}

// What the module holds shows at the next refresh; a write that failed is
// said in the link's own words, which stay until the next key.
void Viewer::WriteTyped(int reg, std::uint16_t value) {
  if (Write(reg, value)) return;
  // A key typed meanwhile (Esc aborts the wait) is the operator's next
  // command: the error window must not take it.
  if (KeyPending())
    PutText(LinkLastError(Link()), kStatusLineRow, kStatusLineCol, kStatusLineWidth, ' ', kStyleAlert);
  else
    ErrorWindow(LinkLastError(Link()));
  hold_status_ = true;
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
  std::uint16_t read[kViewerMaxRows];
  if (!Read(pos_.first, settings_.size, read)) {
    values_first_ = 0;  // nothing stale may prefill an entry
    if (KeyPending()) {
      PutText(LinkLastError(Link()), kStatusLineRow, kStatusLineCol, kStatusLineWidth, ' ', kStyleAlert);
      return false;
    }
    DrawError();
    if (ErrorWindow(LinkLastError(Link()))) {
      if (settings_.identify && !IdentifyModule("")) ending_ = true;
      if (ending_) return false;
      // Without the error window (Trap Errors NO) nothing else slows a
      // read that fails at once.
      return !config::PauseForKey(config::kPollPauseAfterFailure, KeyPending);
    }
    s.key_pending = 2;
    StuffKey(kKeyEsc);
    return false;
  }
  std::copy(read, read + settings_.size, values_);
  values_first_ = pos_.first;
  values_count_ = settings_.size;
  if (!hold_status_) PutText("", kStatusLineRow, kStatusLineCol, kStatusLineWidth, ' ', 0);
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

namespace {

// Keys that end an entry. Enter and the moves confirm the value typed; Esc
// takes the entry back; F8 and F9 open other screens and leave it unwritten.
bool Confirms(int key) {
  switch (key) {
    case kKeyEnter: case kKeyDown: case kKeyUp: case kKeyLeft: case kKeyRight:
    case kKeyPageDown: case kKeyPageUp: case kKeyHome:
      return true;
    default:
      return false;
  }
}

// The next key of an entry: queued keys first, hot keys dispatched with the
// cursor's place in the field.
int NextEntryKey(int position) {
  for (;;) {
    int key = TakeQueuedKey();
    if (key == 0) key = ReadKey(-1);
    if (!DispatchHotKey(key, position)) return key;
  }
}

}  // namespace

int Viewer::Entry(int key) {
  entry_open = true;
  const int end = pos_.column == kColBinary ? BinaryEntry(key) : TextEntry(key);
  entry_open = false;
  // An entry taken back or refused leaves the row as the module has it.
  if (values_first_ == pos_.first) DrawRow(pos_.row);
  return end;
}

int Viewer::TextEntry(int key) {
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
  };
  const auto& e = kEntries[pos_.column];
  const int reg = pos_.CursorRegister();
  std::uint16_t read = 0;
  // The value just read for this register, or nothing at all: a value from
  // another register or an older read must never be written back.
  std::string prefill;
  if (pos_.column == kColRegister || ReadValue(reg, &read)) prefill = EntryText(pos_.column, reg, read);
  char text[32];
  std::snprintf(text, sizeof text, "%s", prefill.c_str());
  // The typed key is the entry's first key. Keys typed after it stay behind.
  int rest[kTypeAheadKeys];
  int n = 0;
  while (int queued = TakeQueuedKey()) rest[n++] = queued;
  StuffKey(key);
  for (int i = 0; i < n; ++i) StuffKey(rest[i]);
  std::uint32_t flags = e.flags;
  for (;;) {
    const int end = EditLine(text, pos_.row, e.col, e.width, ' ', e.accepted, e.exits, flags);
    if (end == kKeyEsc) return 0;
    if (!Confirms(end) || prefill == text) return end;
    if (pos_.column == kColRegister) {
      long number;
      if (EntryRegister(text, &number)) GoToRegister(pos_, settings_.size, number);
      return end;
    }
    std::uint16_t value;
    switch (ParseEntry(pos_.column, text, &value)) {
      case EntryParse::kEmpty: return end;
      case EntryParse::kValue: WriteTyped(reg, value); return end;
      case EntryParse::kRefused: break;
    }
    // Not a value of this column: the entry stays open on what was typed.
    Beep();
    flags &= ~kEditReplaceFirst;
  }
}

int Viewer::BinaryEntry(int key) {
  constexpr int kCol = 32;
  const int reg = pos_.CursorRegister();
  std::uint16_t read;
  BitEntry bits = ReadValue(reg, &read) ? BitEntry::From(read) : BitEntry{};
  const std::string before = bits.bits;
  for (bool first = true;; first = false) {
    PutText(bits.Text().c_str(), pos_.row, kCol, 19, ' ', kStyleBright);
    SetCursorPos(pos_.row - 1, kCol - 1 + bits.Offset());
    ShowCursor();
    const int k = first ? key : NextEntryKey(bits.Offset());
    switch (k) {
      case '0': case '1': bits.Type(static_cast<char>(k)); continue;
      case ' ': case kKeyRight: bits.Right(); continue;
      case kKeyLeft: case kKeyBackspace: bits.Left(); continue;
      case kKeyHome: bits.pos = 0; continue;
      case kKeyEnd: bits.pos = 15; continue;
      case kKeyEsc: HideCursor(); return 0;
      case kKeyF8: case kKeyF9: HideCursor(); return k;
      case kKeyEnter: case kKeyDown: case kKeyUp: case kKeyPageDown: case kKeyPageUp: break;
      default: Beep(); continue;
    }
    std::uint16_t value;
    if (bits.bits != before && !bits.Value(&value)) {
      Beep();  // a bit nobody typed and nobody read
      continue;
    }
    HideCursor();
    if (bits.bits != before) WriteTyped(reg, value);
    return k;
  }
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
  if (hold_status_) {
    hold_status_ = false;
    PutText("", kStatusLineRow, kStatusLineCol, kStatusLineWidth, ' ', 0);
  }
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
