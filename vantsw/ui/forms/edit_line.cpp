#include "vantsw/ui/forms/edit_line.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "vantsw/ui/forms/char_set.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

namespace {

constexpr int kMaxWidth = 132;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// One entry in progress: the text, the cursor and how the field is drawn.
class LineEntry {
 public:
  LineEntry(int row, int col, int width, int fill, std::uint32_t flags)
      : row_(row), col_(col), width_(width), fill_(static_cast<char>(fill)), flags_(flags) {}

  std::string text;  // the L characters of the entry
  int pos = 0;       // P: may stand past the end of the text

  int Length() const { return static_cast<int>(text.size()); }

  // Redraws cells [from, to) of the field: text where there is text (or
  // fill characters for hidden entry), fill characters beyond it.
  void Draw(int from, int to) const {
    from = std::max(from, 0);
    to = std::min(to, width_);
    if (from >= to) return;
    std::string cells;
    for (int i = from; i < to; ++i) {
      bool shown = i < Length() && (flags_ & kEditHidden) == 0;
      cells += shown ? text[static_cast<std::size_t>(i)] : fill_;
    }
    PutText(cells.c_str(), row_, col_ + from, to - from, fill_, flags_ & kEditStyleMask);
  }

  void PlaceCursor() const { SetCursorPos(row_ - 1, col_ - 1 + pos); }

  // The next key, queued or typed, with hot keys dispatched with the cursor
  // offset so that a callback knows where in the field the operator was.
  int NextKey() {
    for (;;) {
      PlaceCursor();
      ShowCursor();
      int key = TakeQueuedKey();
      if (key == 0) key = ReadKey(-1);
      if (DispatchHotKey(key, pos)) continue;
      return key;
    }
  }

  void DeleteToEnd() {
    if (pos >= Length()) return;
    int oldLength = Length();
    text.erase(static_cast<std::size_t>(pos));
    Draw(pos, oldLength);
  }

  void Backspace() {
    if (pos <= 0) return;
    if (pos > Length()) {
      --pos;
      return;
    }
    text.erase(static_cast<std::size_t>(pos - 1), 1);
    --pos;
    Draw(pos, Length() + 1);
  }

 private:
  int row_, col_, width_;
  char fill_;
  std::uint32_t flags_;
};

}  // namespace

int EditLine(char* buffer, int row, int col, int width, int fill, const char* accepted,
             const char* exitKeys, std::uint32_t flags) {
  if (FullRedrawPending()) FullRedraw();
  CharSet acceptedSet;
  KeySet exitSet;
  BuildCharSet(accepted, acceptedSet);
  BuildKeySet(exitKeys, exitSet);
  row = std::clamp(row, 1, 25);
  col = std::clamp(col, 1, 132);
  width = std::clamp(width, 0, kMaxWidth);
  if (flags & kEditBeepStart) Beep();

  LineEntry e(row, col, width, fill, flags);
  if (flags & kEditFromBuffer) {
    buffer[width] = 0;
    e.text = buffer;
    e.pos = (flags & kEditReplaceFirst) ? 0 : e.Length();
  }
  const int savedInsert = InsertMode();
  if (flags & kEditOverwrite) SetInsertMode(0);
  e.Draw(0, width);

  const bool quiet = (flags & kEditQuiet) != 0;
  bool firstKey = true;
  bool emptied = false;  // Esc outside the exit set
  int key = 0;
  while (!emptied) {
    key = e.NextKey();
    if ((flags & kEditUpper) && key >= 'a' && key <= 'z') key -= 'a' - 'A';
    const bool isAccepted = acceptedSet.Has(key);
    bool dropped = false;
    if (isAccepted) {
      if (firstKey && (flags & kEditReplaceFirst)) {
        int oldLength = e.Length();
        e.text.clear();
        e.Draw(e.pos, std::max(oldLength, e.pos + 1));
      }
      const char c = static_cast<char>(key);
      const int length = e.Length();
      if (e.pos < length) {
        if (!InsertMode()) {
          e.text[static_cast<std::size_t>(e.pos)] = c;
          e.Draw(e.pos, e.pos + 1);
          ++e.pos;
        } else if (length < width) {
          e.text.insert(static_cast<std::size_t>(e.pos), 1, c);
          e.Draw(e.pos, e.Length());
          ++e.pos;
        } else {
          Beep();  // a full field with the cursor inside always beeps
        }
      } else if (length >= width || e.pos >= width) {
        // The cursor may stand just past the field's last cell; nothing
        // is stored there, the buffer ends at the width.
        if (!quiet) Beep();
      } else {
        // Past the end: the gap up to the cursor becomes spaces.
        e.text.append(static_cast<std::size_t>(e.pos - length), ' ');
        e.text += c;
        e.Draw(length, e.Length());
        ++e.pos;
      }
      if ((flags & kEditAutoExit) && e.Length() >= width) key = kKeyEnter;
    }
    if (exitSet.Has(key)) break;
    if (!isAccepted) {
      const int length = e.Length();
      switch (key) {
        case kKeyLeft:
          if (e.pos > 0) --e.pos;
          break;
        case kKeyRight:
          // Past the end only where a space could be typed: the gap is
          // stored as spaces once a character follows.
          if (e.pos < length || (acceptedSet.Has(' ') && e.pos < width)) ++e.pos;
          break;
        case kKeyHome:
          e.pos = 0;
          break;
        case kKeyEnd:
          e.pos = length;
          break;
        case kKeyCtrlD:
          e.DeleteToEnd();
          break;
        case kKeyCtrlY:
          if (length > 0) {
            e.pos = 0;
            e.DeleteToEnd();
          }
          break;
        case kKeyCtrlU:
          if (e.pos > 0) {
            e.text.erase(0, static_cast<std::size_t>(std::min(e.pos, length)));
            e.pos = 0;
            e.Draw(0, length);
          }
          break;
        case kKeyCtrlF:
          while (e.pos < length && IsWordChar(e.text[static_cast<std::size_t>(e.pos)])) ++e.pos;
          while (e.pos < length && !IsWordChar(e.text[static_cast<std::size_t>(e.pos)])) ++e.pos;
          break;
        case kKeyCtrlR:
          if (e.pos > 0) {
            auto wordAt = [&](int i) { return i < length && IsWordChar(e.text[static_cast<std::size_t>(i)]); };
            --e.pos;
            while (e.pos > 0 && wordAt(e.pos)) --e.pos;
            while (e.pos > 0 && !wordAt(e.pos - 1)) --e.pos;
          }
          break;
        case kKeyDelete:
          if (e.pos < length) {
            ++e.pos;
            e.Backspace();
          }
          break;
        case kKeyBackspace:
          e.Backspace();
          break;
        case kKeyEsc:
          if (length > 0) {
            e.pos = 0;
            e.DeleteToEnd();
          }
          emptied = true;
          break;
        default:
          if (!quiet) Beep();
          dropped = true;
          break;
      }
    }
    if (!dropped) firstKey = false;
  }
  std::string result = e.text;
  if (flags & kEditPad) {
    int spare = width - e.Length();
    int before = (flags & kEditCentre) ? spare / 2 : (flags & kEditRight) ? spare : 0;
    result = std::string(static_cast<std::size_t>(before), ' ') + e.text +
             std::string(static_cast<std::size_t>(spare - before), ' ');
    std::memcpy(buffer, result.data(), static_cast<std::size_t>(width));
    buffer[width] = 0;
  } else {
    std::memcpy(buffer, e.text.data(), e.text.size());
    std::memset(buffer + e.text.size(), 0, static_cast<std::size_t>(width) - e.text.size() + 1);
  }
  // What stays on screen is the result in the field's style with blanks
  // after it: no fill characters are left behind. A hidden entry keeps
  // showing fill characters, so the text never reaches the screen record.
  if (flags & kEditHidden) result = std::string(e.text.size(), static_cast<char>(fill));
  PutText(result.c_str(), row, col, width, ' ', flags & kEditStyleMask);
  HideCursor();
  if (flags & kEditOverwrite) SetInsertMode(savedInsert);
  return key;
}
