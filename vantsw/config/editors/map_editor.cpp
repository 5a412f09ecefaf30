/*
 * Edits the working copy's map in place; mapLength lives in the shared ConfigState, and number
 * changes rebuild its PLC usage, which labels registers 1..512 on screen. Run's loop first
 * prepares the blank line past the end. EditField then edits one field, and the entry is appended
 * once from, to or count is set. Online a changed entry is written, and the ending key goes to
 * HandleKey. Writes go through pending_, an ordered set of entry numbers, so a failed write is
 * repeated before anything newer. Esc runs ExitCheck, which deals with invalid entries and sends
 * the whole configuration before the editor may end.
 */
#include "vantsw/config/editors/map_editor.h"

#include <algorithm>
#include <cstdio>
#include <set>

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

// Fields 3..18 are the sixteen mask bits, 3 for bit 15 down to 18 for bit 0.
enum Field { kFrom = 0, kTo = 1, kCount = 2, kFirstBit = 3, kLastBit = 18, kRotate = 19 };

constexpr char kExitKeys[] = {'\x8d', '\t', '\x8c', '\x89', '\r', '\x8a', '\x8b', '\xba',
                              '\xbb', '\xb1', '\xb2', '\x96', '\x97', '\x98', '\x1b', '\0'};

// An entry with no source, no target, no words, or every mask bit set (nothing copied) counts as
// invalid at exit.
bool Invalid(const MapEntry& e) {
  return e.from == 0 || e.to == 0 || e.count == 0 || e.mask == 0xFFFF;
}

class MapEditor {
 public:
  MapEditor(ConfigState& state, bool online, ModuleLink* link)
      : state_(state), map_(state.working.map), online_(online), link_(link) {}

  void Run();

 private:
  int& Length() { return state_.mapLength; }
  MapEntry& Entry(int e) { return map_[e - 1]; }
  // Two heading rows (5 and 6) come first, so with top_ = 0 entry 1 is on row 7.
  int Row(int e) const { return e - top_ + 6; }
  bool Visible(int e) const { return e > top_ && e <= top_ + 12; }
  // One column per bit with a gap after each group of four: field 7 (k = 4) lands on column 49,
  // matching the headings starting at column 44.
  static int BitColumn(int field) { const int k = field - kFirstBit; return 44 + k + k / 4; }

  void DrawScreen();
  void DrawEntry(int e, int style);
  void DrawFrom(int first);
  int EditField();
  void HandleKey(int key);
  bool ExitCheck();
  bool LinkFailed() { return ErrorWindow(link_ ? link_->LastError().c_str() : kNoLinkError) != 0; }
  bool WriteEntries(int first, int last);
  bool WritePending();
  bool ShowScanTime();

  ConfigState& state_;
  MapTable& map_;
  bool online_;
  ModuleLink* link_;
  // The same value the blank line holds as placeholder (count 1), so F7 before any F6 pastes an
  // entry that counts as invalid.
  MapEntry clipboard_{0, 0, 1, 0, 0};
  bool changed_ = false;
  // Entries whose write to the module failed: written again, those same
  // entries, before anything else goes out.
  std::set<int> pending_;
  int e_ = 1;
  int field_ = kFrom;
  int top_ = 0;
  bool leave_ = false;
};

void MapEditor::DrawScreen() {
  ClearToEnd(3, 1);
  PutText("Use up and down arrows, PgUp, PgDn to select an entry.", 19, 5, 0, ' ', 0);
  PutText("Use left and right arrows to select a field.", 20, 5, 0, ' ', 0);
  PutText("Type in a new values.  Type space bar to toggle bit select.", 21, 5, 0, ' ', 0);
  PutText("Type F6 to copy highlighted entry. Paste with F7.", 22, 5, 0, ' ', 0);
  PutText("Type F7 to insert before current position, pushing others down.", 23, 5, 0, ' ', 0);
  PutText("Type F8 to remove current entry, moving others up.", 24, 5, 0, ' ', 0);
  PutText("F6", 22, 10, 0, ' ', 2);
  PutText("F7", 23, 10, 0, ' ', 2);
  PutText("F8", 24, 10, 0, ' ', 2);
  PutText(online_ ? "EDIT MAP ONLINE" : "EDIT MAP OFFLINE", 3, 30, 0, ' ', 2);
}

void MapEditor::DrawEntry(int e, int style) {
  if (!Visible(e)) return;
  const int row = Row(e);
  if (e > Length()) {
    ClearToEol(row, 1);
    return;
  }
  MapEntry& m = Entry(e);
  // rotate is held to 0..15 on the entry itself when drawn, so 17 typed becomes 1.
  m.rotate &= 15;
  char area[16];
  WinPrintf("%4u", row, 4, 0, ' ', style, static_cast<unsigned>(m.from));
  std::snprintf(area, sizeof area, "(%s)", AreaName(m.from, state_.plcUsage));
  PutText(area, row, 9, 10, ' ', 2);
  WinPrintf("%4u", row, 20, 0, ' ', style, static_cast<unsigned>(m.to));
  std::snprintf(area, sizeof area, "(%s)", AreaName(m.to, state_.plcUsage));
  PutText(area, row, 25, 10, ' ', 2);
  WinPrintf("%4u", row, 37, 0, ' ', style, static_cast<unsigned>(m.count));
  for (int f = kFirstBit; f <= kLastBit; ++f) {
    const int bit = 15 - (f - kFirstBit);
    PutText((m.mask >> bit) & 1 ? "N" : "Y", row, BitColumn(f), 1, ' ', style);
  }
  WinPrintf("%2u", row, 65, 0, ' ', style, static_cast<unsigned>(m.rotate));
}

void MapEditor::DrawFrom(int first) {
  for (int e = std::max(first, top_ + 1); e <= top_ + 12; ++e) DrawEntry(e, e == e_ ? 3 : 2);
}

int MapEditor::EditField() {
  MapEntry& m = Entry(e_);
  if (field_ >= kFirstBit && field_ <= kLastBit) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (15 - (field_ - kFirstBit)));
    PutText(m.mask & bit ? "N" : "Y", Row(e_), BitColumn(field_), 1, ' ', 5);
    const int key = GetKey(-1);
    switch (key) {
      // Space toggles and stays on the bit; the Y and N keys set the bit and move right, marking a
      // change only when the bit really changed.
      case ' ':
        m.mask ^= bit;
        changed_ = true;
        return 0;
      case '+': case 'Y': case 'y': case 'S': case 's':
        if (m.mask & bit) m.mask &= static_cast<std::uint16_t>(~bit), changed_ = true;
        return kKeyRight;
      case '-': case 'N': case 'n':
        if (!(m.mask & bit)) m.mask |= bit, changed_ = true;
        return kKeyRight;
      default:
        return key;
    }
  }
  static const int kColumn[] = {4, 20, 37};
  // From, to, count and rotate share one four-digit text entry; kColumn holds the first three
  // columns and rotate uses 65.
  std::uint16_t* value = field_ == kFrom ? &m.from : field_ == kTo ? &m.to : field_ == kCount ? &m.count : &m.rotate;
  const int col = field_ == kRotate ? 65 : kColumn[field_];
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(*value));
  const int key = EditLine(text, Row(e_), col, 4, '.', "0-9", kExitKeys, 0xA05);
  const unsigned long typed = FieldNumber(text);  // four digits: never above 9999
  if (typed != *value) {
    *value = static_cast<std::uint16_t>(typed);
    // Any number change rebuilds the PLC usage, since AreaName labels registers 1..512 from it.
    state_.RebuildPlcUsage();
    changed_ = true;
  }
  return key;
}

// Writes entries first..last. A range that reaches the last entry also
// covers the one after it, written as zeros: the module's map must end
// right there, or an entry left from a longer map (a shorter one sent,
// then entries appended) would come back to life behind the new end.
bool MapEditor::WriteEntries(int first, int last) {
  if (!online_) return true;
  // Example with 5 entries: WriteEntries(5, 5) writes 5 and 6, entry 6 as zeros; nothing past
  // kMapMax is written.
  if (last >= Length()) last = std::max(last, Length() + 1);
  last = std::min(last, kMapMax);
  for (int e = first; e <= last; ++e) pending_.insert(e);
  return WritePending();
}

bool MapEditor::WritePending() {
  while (!pending_.empty()) {
    // Lowest entry number first; an entry past the end goes out as five zero registers.
    const int e = *pending_.begin();
    const MapEntry m = e > Length() ? MapEntry{} : Entry(e);
    const std::uint16_t regs[5] = {m.from, m.to, m.count, m.mask, m.rotate};
    if (!link_ || !link_->WriteRegisters(MapEntryRegister(e), regs, 5)) {
      LinkFailed();
      // The failed entry and all later ones stay pending for the next try.
      return false;
    }
    pending_.erase(pending_.begin());
  }
  return true;
}

// Returns false when the operator gave up on a failed read with Esc.
bool MapEditor::ShowScanTime() {
  std::uint16_t scan = 0;
  if (!link_ || !link_->ReadRegisters(1801, &scan, 1)) return LinkFailed();
  // The register holds tenths: 123 shows as 12.3, just before the mS label at column 79.
  WinPrintf("%u.%u", 4, 72, 6, ' ', 2, scan / 10u, scan % 10u);
  return true;
}

void MapEditor::HandleKey(int key) {
  const int length = Length();
  switch (key) {
    case kKeyRight:
      if (field_ < kRotate) ++field_;
      break;
    case '\t':
      // Tab in a bit field jumps to the first bit of the next group of four: field 5 (k = 2) goes
      // to 7, field 15 to kRotate (19).
      if (field_ >= kFirstBit && field_ <= kLastBit - 1)
        field_ = std::min<int>(kFirstBit + 4 * ((field_ - kFirstBit) / 4 + 1), kRotate);
      else if (field_ < kRotate)
        ++field_;
      break;
    case kKeyLeft:
      if (field_ > kFrom) --field_;
      break;
    case kKeyBackTab:
      // BackTab in a bit field after the first goes to the last bit of the group before: field 9
      // (k = 6) goes to 6, fields 4..6 go to kCount.
      if (field_ >= kFirstBit + 1 && field_ <= kLastBit)
        field_ = kFirstBit + 4 * ((field_ - kFirstBit) / 4) - 1;
      else if (field_ > kFrom)
        --field_;
      break;
    case kKeyEnter:
      field_ = kFrom;
      [[fallthrough]];
    case kKeyDown:
      if (e_ < kMapMax && e_ <= length) ++e_;
      break;
    case kKeyUp:
      if (e_ > 1) --e_;
      break;
    case kKeyPageDown:
      if (length >= 13 && top_ < length - 12) {
        ++top_;
        if (e_ <= length && e_ < kMapMax) ++e_;
      }
      break;
    case kKeyPageUp:
      if (top_ > 0) {
        --top_;
        if (e_ > 1) --e_;
      }
      break;
    case kKeyHome:
      if (field_ != kFrom) field_ = kFrom;
      else if (e_ > top_ + 1) e_ = top_ + 1;
      else top_ = 0, e_ = 1;
      break;
    case kKeyEnd:
      if (field_ != kRotate) {
        field_ = kRotate;
      } else if (e_ < top_ + 12) {
        e_ = std::min(length + 1, top_ + 12);
      } else if (length >= 13) {
        top_ = length - 13;
        e_ = length + 1;
      }
      e_ = std::min(e_, kMapMax);
      break;
    case kKeyF6:
      clipboard_ = Entry(e_);
      break;
    case kKeyF7:
      if (length < kMapMax) {
        // The whole tail moves, end marker included, so nothing that lay
        // beyond the end is pulled into the map.
        std::copy_backward(map_.begin() + (e_ - 1), map_.end() - 1, map_.end());
        Entry(e_) = clipboard_;
        Length() = length + 1;
        // Pasting on the blank line pushed that line's placeholder past the
        // end; it goes back to zeros there.
        if (Length() < kMapMax && map_[Length()] == (MapEntry{0, 0, 1, 0, 0})) map_[Length()] = MapEntry{};
        DrawFrom(e_);
        // Writes from the pasted entry through the new end plus one zero entry, since everything
        // below it moved.
        WriteEntries(e_, Length() + 1);
      }
      break;
    case kKeyF8:
      if (length >= 1 && e_ <= length) {
        // The removed entry goes to the clipboard, so F8 then F7 moves an entry.
        clipboard_ = Entry(e_);
        RemoveMapEntry(map_, e_ - 1);
        Length() = length - 1;
        if (Length() < 12) top_ = 0;
        KeepVisible(e_, top_);
        DrawFrom(top_ + 1);
        // Everything from e_ on moved up one, so that range is rewritten, ending in zeros past the
        // new end.
        WriteEntries(e_, Length() + 1);
      }
      break;
    case kKeyEsc:
      leave_ = ExitCheck();
      break;
    default:
      // A character no field takes (a letter in a bit field).
      if (IsTypedCharacter(key)) Beep();
      break;
  }
}

// True when the editor may be left.
bool MapEditor::ExitCheck() {
  int last = 0;
  for (int e = 1; e <= Length(); ++e)
    if (Invalid(Entry(e))) last = e;
  if (last != 0) {
    e_ = last;
    if (Confirm("Remove invalid entries from map?")) {
      // Removing from the end down keeps the numbers of the entries still to be checked unchanged.
      for (int e = Length(); e >= 1; --e) {
        if (!Invalid(Entry(e))) continue;
        RemoveMapEntry(map_, e - 1);
        --Length();
      }
      e_ = std::min(e_, Length() + 1);
    } else if (!Confirm("Map will be truncated at invalid entry. Exit anyway?")) {
      // Refusing both questions keeps the editor open, scrolled so the invalid entry is on the
      // window's last line.
      top_ = std::max(0, e_ - 12);
      DrawFrom(top_ + 1);
      return false;
    }
  }
  if (online_) {
    const bool sent = link_ && link_->SendConfig(state_.working);
    // A nonzero answer from the failure window keeps the editor open; zero leaves anyway, with
    // pending_ as it was.
    const int answer = sent ? 0 : link_ ? ShowSendFailure(link_->LastError(), link_->SendWritten()) : LinkFailed();
    if (!sent && answer) {
      DrawFrom(top_ + 1);
      return false;
    }
    if (sent) pending_.clear();  // the whole map went out
  }
  // The blank line's placeholder (count 1) goes back to zeros, also when the
  // removal of invalid entries has moved it up.
  if (Length() < kMapMax && map_[Length()] == (MapEntry{0, 0, 1, 0, 0})) map_[Length()] = MapEntry{};
  ClearToEnd(3, 1);
  return true;
}

void MapEditor::Run() {
  DrawScreen();
  if (online_) {
    if (!link_ || !link_->FetchConfig(state_.working)) {
      LinkFailed();
      return;
    }
    PutText("Scan Time", 4, 62, 0, ' ', 0);
    PutText("mS", 4, 79, 0, ' ', 0);
  }
  PutText("From", 5, 4, 4, ' ', 1);
  PutText("Register", 6, 4, 14, ' ', 1);
  PutText("To", 5, 20, 4, ' ', 1);
  PutText("Register", 6, 20, 14, ' ', 1);
  PutText("Word", 5, 37, 5, ' ', 1);
  PutText("Count", 6, 37, 5, ' ', 1);
  PutText("Select bits to copy", 5, 44, 19, ' ', 1);
  PutText("6543 2109 8765 4321", 6, 44, 19, ' ', 1);
  PutText("Left", 5, 65, 6, ' ', 1);
  PutText("Rotate", 6, 65, 6, ' ', 1);

  // Both run before any drawing, since DrawEntry reads mapLength and the PLC usage.
  state_.CountMap();
  state_.RebuildPlcUsage();
  DrawFrom(2);

  while (!leave_) {
    DrawEntry(e_, 3);
    if (e_ > Length()) {
      // The blank line gets the placeholder (count 1) and its row is cleared for the edit.
      Entry(e_) = MapEntry{0, 0, 1, 0, 0};
      ClearToEol(Row(e_), 1);
    }
    const int key = EditField();
    MapEntry& m = Entry(e_);
    // Changing from, to or count on the blank line appends it; a mask or rotate change alone does
    // not.
    if (e_ > Length() && (m.from != 0 || m.to != 0 || m.count != 1)) {
      ++Length();
      DrawEntry(e_, 3);
    }
    // A failed write stays pending and is tried again, for that same entry,
    // after the next key.
    if (online_ && changed_) {
      changed_ = false;
      WriteEntries(e_, e_);
    } else if (online_) {
      WritePending();
    }
    const int oldE = e_;
    HandleKey(key);
    if (leave_) break;
    // The blank line after the last entry, left untouched, goes back to
    // zeros so the map still ends there.
    if (oldE != e_ && oldE > Length()) Entry(oldE) = MapEntry{};
    if (KeepVisible(e_, top_))
      DrawFrom(top_ + 1);
    else if (e_ != oldE)
      DrawEntry(oldE, 2);
    // The scan time is read after each key; when the operator gives up on a failed read the editor
    // ends at once, without ExitCheck or a send.
    if (online_ && !ShowScanTime()) return;
  }
}

}  // namespace

void RunMapEditor(ConfigState& state, bool online, ModuleLink* link) {
  MapEditor(state, online, link).Run();
}

}  // namespace vantsw::config
