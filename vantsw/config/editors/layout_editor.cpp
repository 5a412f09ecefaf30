/*
 * Edits the working copy's layout words in place. Run's loop has EditField edit one field of the
 * current entry and return the key that ended it. HandleKey then acts on that key: it moves the
 * cursor, switches fields, or copies, inserts or removes entries. Entries are 1-based, and a blank
 * line one past the last entry takes a new one. mapChanged_ records that scratch_, the map copy
 * taken at start, has been adjusted, so Esc asks whether to keep it. Online, the entry being left
 * is written on each move, and the whole configuration is written after structural changes.
 */
#include "vantsw/config/editors/layout_editor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "vantsw/config/editors/editor_keys.h"
#include "vantsw/config/layout_codes.h"
#include "vantsw/config/map_adjust.h"
#include "vantsw/config/transfer/transfer_menu.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/menu.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {
namespace {

enum Field { kId = 0, kWidth = 1, kDisable = 2 };

// Keys that end a field of the layout editor.
constexpr char kExitKeys[] = {'\t', '\x8d', '\x89', '\x8c', '\r', '\x8a', '\x8b', '\xba', '\xbb',
                              '\xb1', '\xb2', '\x96', '\x97', '\x98', '\x92', '\x1b', '\0'};

class LayoutEditor {
 public:
  LayoutEditor(ConfigState& state, bool online, ModuleLink* link)
      : cfg_(state.working), online_(online), link_(link) {}

  void Run();

 private:
  int Count() const { return LayoutCount(cfg_); }
  std::uint16_t& Word(int n) { return cfg_.layout[n - 1]; }
  int Row(int n) const { return n - top_ + 5; }
  bool Visible(int n) const { return n > top_ && n <= top_ + 12; }

  void DrawScreen();
  void DrawEntry(int n, int style);
  void DrawFrom(int first);
  int EditField();
  void HandleKey(int key);
  void LinkFailed() { ErrorWindow(link_ ? link_->LastError().c_str() : kNoLinkError); }
  void WriteEntry();
  void SendAll();
  void LoadActualLayout();

  ModuleConfig& cfg_;
  bool online_;
  ModuleLink* link_;
  // Copy of the map that follows inserts, removes and resizes; it replaces cfg_.map only on a yes
  // at Esc.
  MapTable scratch_{};
  bool mapChanged_ = false;
  // Starts as word 0, so F7 before any F6 inserts an empty entry of width 0, which needs no map
  // adjustment.
  std::uint16_t clipboard_ = 0;
  int n_ = 1;
  int field_ = kId;
  int top_ = 0;
  bool leave_ = false;
};

void LayoutEditor::DrawScreen() {
  ClearToEnd(3, 1);
  PutText("Use up and down arrows, PgUp, PgDn to select an entry.", 19, 5, 0, ' ', 0);
  PutText("Use left and right arrows to select a field.", 20, 5, 0, ' ', 0);
  PutText("Type in a new ID code or width.  Type space bar to toggle disable.", 21, 5, 0, ' ', 0);
  PutText("Type F6 to copy highlighted entry.  Paste with F7.", 22, 5, 0, ' ', 0);
  PutText("Type F7 to insert before current position, pushing others down.", 23, 5, 0, ' ', 0);
  PutText("Type F8 to remove current entry, moving others up.", 24, 5, 0, ' ', 0);
  PutText("F6", 22, 10, 0, ' ', 2);
  PutText("F7", 23, 10, 0, ' ', 2);
  PutText("F8", 24, 10, 0, ' ', 2);
  PutText(online_ ? "EDIT LAYOUT ONLINE" : "EDIT LAYOUT OFFLINE", 3, 30, 0, ' ', 2);
}

void LayoutEditor::DrawEntry(int n, int style) {
  if (!Visible(n)) return;
  const int row = Row(n);
  if (n > Count()) {
    ClearToEol(row, 1);
    return;
  }
  const std::uint16_t word = Word(n);
  WinPrintf("%3u", row, 3, 0, ' ', style, static_cast<unsigned>(n));
  WinPrintf("%3u", row, 10, 0, ' ', style, static_cast<unsigned>(word & 0xFF));
  const int width = LayoutWidth(word);
  if (width < 0)
    PutText("??", row, 16, 2, ' ', style);
  else
    WinPrintf("%2u", row, 16, 0, ' ', style, static_cast<unsigned>(width));
  PutText(DescribeDevice(word).c_str(), row, 22, 40, ' ', style);
  PutText(DisableText(word), row, 64, 6, ' ', style);
}

// Redraws the visible lines from entry `first` down, blanking lines past
// the end of the layout.
void LayoutEditor::DrawFrom(int first) {
  for (int n = std::max(first, top_ + 1); n <= top_ + 12; ++n) DrawEntry(n, n == n_ ? 3 : 2);
}

// Edits the current field; returns the key that ended it, or 0 when the key
// was used up by the field itself.
int LayoutEditor::EditField() {
  std::uint16_t& word = Word(n_);
  if (field_ == kId) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(word & 0xFF));
    // Three digits are allowed, so 256..999 can be typed and are refused below.
    const int key = EditLine(text, Row(n_), 10, 3, '.', "0-9", kExitKeys, 0xA05);
    const unsigned long id = FieldNumber(text);
    // Only the bits under kLayoutIdMask change; the length code and disable bits stay as they
    // were.
    if (id <= 0xFF)
      word = static_cast<std::uint16_t>((word & ~kLayoutIdMask) | id);
    else
      Beep();  // the ID is one byte; a larger number leaves the word alone
    return key;
  }
  if (field_ == kWidth) {
    const int oldWidth = LayoutWidth(word);
    char text[16] = "";
    if (oldWidth >= 0) std::snprintf(text, sizeof text, "%d", oldWidth);
    const int key = EditLine(text, Row(n_), 16, 2, '.', "0-9", kExitKeys, 0xA05);
    // A device whose length code has no width shows an empty field; passing
    // through it without typing a width must not turn it into a 0-word
    // device (and shift the map for it).
    if (oldWidth < 0 && text[0] == '\0') return key;
    // Clearing a known width leaves empty text, which parses as 0 and makes the device 0 words
    // wide.
    const unsigned long width = FieldNumber(text);
    std::string why;
    // Example: 8 words gives code 6, returned shifted as 0x0600; 11 has no code and fills `why`
    // instead.
    const int code = LengthCodeForWidth(static_cast<unsigned>(width), &why);
    if (code < 0) {
      ErrorMessage("%s", why.c_str());
      ErrorMessage("Invalid width %d", static_cast<int>(width));
      // Returning 0 keeps the cursor in this field, so Run opens it again for another width.
      return 0;
    }
    word = static_cast<std::uint16_t>(code | (word & (kLayoutIdMask | kLayoutDisableMask)));
    // Only a change that LayoutEntryResized reports marks the scratch map for the Esc question.
    if (LayoutEntryResized(scratch_, cfg_, n_, oldWidth, static_cast<int>(width))) mapChanged_ = true;
    return key;
  }
  PutText(DisableText(word), Row(n_), 64, 6, ' ', 5);
  const int key = GetKey(-1);
  // Disable sits in bits 13 and 14 as 0..3, the same bits DisableText names.
  const int disable = (word >> 13) & 3;
  auto setDisable = [&](int d) {
    word = static_cast<std::uint16_t>((word & ~kLayoutDisableMask) | ((d & 3) << 13));
  };
  switch (key) {
    case ' ': case '+':
      // Space and + step forward and - steps back by adding 3; the & 3 in setDisable wraps, so
      // BOTH (3) + 1 gives NONE (0) and NONE + 3 gives BOTH.
      setDisable(disable + 1);
      word &= static_cast<std::uint16_t>(~kLayoutUnusedBit);
      return 0;
    case '-':
      setDisable(disable + 3);
      word &= static_cast<std::uint16_t>(~kLayoutUnusedBit);
      return 0;
    // Letters set the value directly and, unlike the stepping keys, leave kLayoutUnusedBit alone.
    case 'N': case 'n': setDisable(0); return 0;
    case 'L': case 'l': setDisable(1); return 0;
    case 'R': case 'r': setDisable(2); return 0;
    case 'B': case 'b': setDisable(3); return 0;
    default: return key;
  }
}

void LayoutEditor::WriteEntry() {
  if (!online_) return;
  // Entry n goes to register 1025 + n as one word; entry 1 is register 1026.
  if (!link_ || !link_->WriteRegisters(1025u + static_cast<unsigned>(n_), &Word(n_), 1)) LinkFailed();
}

void LayoutEditor::SendAll() {
  if (!online_) return;
  if (!link_) {
    LinkFailed();
  } else if (!link_->SendConfig(cfg_)) {
    ShowSendFailure(link_->LastError(), link_->SendWritten());
  }
}

void LayoutEditor::LoadActualLayout() {
  LayoutTable actual{};
  int count = 0;
  if (link_ && link_->ReadActualLayout(actual, count)) {
    count = std::clamp(count, 0, kLayoutMax);
    cfg_.layoutCount = static_cast<std::uint16_t>(count);
    // Slots past the new count are zeroed so no word of the old layout lingers behind the end.
    cfg_.layout.fill(0);
    std::copy(actual.begin(), actual.begin() + count, cfg_.layout.begin());
    top_ = 0;
    n_ = std::min(n_, std::min(count + 1, kLayoutMax));
    KeepVisible(n_, top_);
    DrawFrom(top_ + 1);
    SendAll();
  } else {
    LinkFailed();
  }
  // Cleared on success and on failure alike, so Esc does not ask about the map after an F2.
  mapChanged_ = false;
}

void LayoutEditor::HandleKey(int key) {
  const int count = Count();
  switch (key) {
    case '\t': case kKeyRight:
      if (field_ < kDisable) ++field_;
      break;
    case kKeyBackTab: case kKeyLeft:
      if (field_ > kId) --field_;
      break;
    case kKeyEnter:
      field_ = kId;
      [[fallthrough]];
    case kKeyDown:
      // Enter, Down, Up and the page keys first write the entry being left; the cursor can reach
      // the blank line after the last entry but never kLayoutMax + 1.
      WriteEntry();
      if (n_ <= count && n_ < kLayoutMax) ++n_;
      break;
    case kKeyUp:
      WriteEntry();
      if (n_ > 1) --n_;
      break;
    case kKeyPageDown:
      WriteEntry();
      if (count >= 13 && top_ < count - 12) {
        ++top_;
        if (n_ <= count && n_ < kLayoutMax) ++n_;
      }
      break;
    case kKeyPageUp:
      WriteEntry();
      if (top_ > 0) {
        --top_;
        if (n_ > 1) --n_;
      }
      break;
    // Home works in steps: to the ID field, then to the window's first line, then to entry 1 with
    // the window at the top.
    case kKeyHome:
      if (field_ != kId) field_ = kId;
      else if (n_ > top_ + 1) n_ = top_ + 1;
      else top_ = 0, n_ = 1;
      break;
    // End mirrors Home: to the disable field, then to the window's last line or the blank line,
    // then to the layout's end. Example with 20 entries: top_ = 7 and n_ = 21, and KeepVisible in
    // Run then sets top_ to 9 so entries 10..21 show.
    case kKeyEnd:
      if (field_ != kDisable) {
        field_ = kDisable;
      } else if (n_ < top_ + 12) {
        n_ = std::min(top_ + 12, count + 1);
      } else if (count >= 13) {
        top_ = count - 13;
        n_ = count + 1;
      }
      // Past the 256th entry there is no line to stand on.
      n_ = std::min(n_, kLayoutMax);
      break;
    case kKeyF6:
      clipboard_ = Word(n_);
      break;
    case kKeyF7:
      if (count < kLayoutMax) {
        cfg_.layoutCount = static_cast<std::uint16_t>(count + 1);
        // Entries n_..count move down one slot, the last into the slot just past the old end,
        // leaving slot n_ for the clipboard word.
        std::copy_backward(cfg_.layout.begin() + (n_ - 1), cfg_.layout.begin() + count,
                           cfg_.layout.begin() + count + 1);
        Word(n_) = clipboard_;
        DrawFrom(n_);
        SendAll();
        // Only a device of nonzero width shifts later bus words, though any paste sets
        // mapChanged_.
        if (LayoutWidth(clipboard_) != 0) LayoutEntryInserted(scratch_, cfg_, n_);
        mapChanged_ = true;
      }
      break;
    case kKeyF8:
      if (count != 0 && n_ <= count) {
        // The removed word goes to the clipboard, so F8 then F7 moves an entry.
        clipboard_ = Word(n_);
        // The scratch map is adjusted while cfg_ still holds entry n_ and the old count, before
        // the words close up.
        LayoutEntryRemoved(scratch_, cfg_, n_);
        std::copy(cfg_.layout.begin() + n_, cfg_.layout.begin() + count, cfg_.layout.begin() + (n_ - 1));
        cfg_.layout[count - 1] = 0;
        cfg_.layoutCount = static_cast<std::uint16_t>(count - 1);
        if (count - 1 < 12) top_ = 0;
        KeepVisible(n_, top_);
        DrawFrom(top_ + 1);
        SendAll();
        mapChanged_ = true;
      }
      break;
    case kKeyF2:
      if (online_) LoadActualLayout();
      break;
    case kKeyEsc:
      // The question comes before the send, so that an adjusted map goes
      // to the module with the layout it was adjusted for; afterwards the
      // module would keep a map that no longer fits its layout, and the
      // next fetch would lose the adjusted one.
      if (mapChanged_ && Confirm("Modify map for changes to layout?")) cfg_.map = scratch_;
      SendAll();
      ClearToEnd(3, 1);
      leave_ = true;
      break;
    default:
      // A character no field takes (a letter in the disable field).
      if (IsTypedCharacter(key)) Beep();
      break;
  }
}

void LayoutEditor::Run() {
  DrawScreen();
  if (online_) {
    // Online the module's configuration replaces the working copy first; if that fails the editor
    // ends at once.
    if (!link_ || !link_->FetchConfig(cfg_)) {
      LinkFailed();
      return;
    }
    PutText("Type F2 to load actual system layout from attached master.", 25, 5, 0, ' ', 0);
    PutText("F2", 25, 10, 0, ' ', 2);
  }
  // A count above 256 from a file or a module is held to the table's size.
  cfg_.layoutCount = static_cast<std::uint16_t>(Count());
  scratch_ = cfg_.map;
  PutText("Entry", 5, 3, 5, ' ', 1);
  PutText("ID ", 5, 10, 3, ' ', 1);
  PutText("Width", 5, 15, 5, ' ', 1);
  PutText("Description", 5, 22, 40, ' ', 1);
  PutText("Disable", 5, 64, 7, ' ', 1);
  DrawFrom(1);

  while (!leave_) {
    DrawEntry(n_, 3);
    // The blank line's slot is zeroed before editing, so a leftover word past the end never shows
    // as its value.
    if (n_ > Count()) Word(n_) = 0;
    const int key = EditField();
    // A nonzero word typed on the blank line appends it, and the line after it becomes the blank
    // one.
    if (n_ > Count() && Word(n_) != 0) {
      cfg_.layoutCount = static_cast<std::uint16_t>(Count() + 1);
    }
    const int oldN = n_;
    HandleKey(key);
    if (leave_) break;
    // A scroll redraws the whole window; a plain move only unhighlights the old line, and the loop
    // highlights the new one.
    if (KeepVisible(n_, top_))
      DrawFrom(top_ + 1);
    else if (n_ != oldN)
      DrawEntry(oldN, 2);
  }
}

}  // namespace

void RunLayoutEditor(ConfigState& state, bool online, ModuleLink* link) {
  LayoutEditor(state, online, link).Run();
}

}  // namespace vantsw::config
