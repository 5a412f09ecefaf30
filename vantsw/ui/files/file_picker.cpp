/*
 * Lets the operator choose a file in the working directory. Picker fills its list from
 * BuildFileList and draws up to 96 names per page in 8 columns of 12 rows from screen row 14. It
 * runs an edit field whose ending key either moves the highlight or pages. FilePicker repeats
 * Step: Enter on a typed name or a file returns that name, Enter on a directory or drive changes
 * into it and lists it again, and Esc clears the list and returns 0.
 */
#include "vantsw/ui/files/file_picker.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "vantsw/ui/files/legible_name.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

FilePickerSettings& PickerSettings() {
  static FilePickerSettings settings;
  return settings;
}

namespace {

// 12 rows times 8 columns; kLastColumn and kLastRow are the zero-based indices 7 and 11.
constexpr int kPageSize = 96;
constexpr int kRowsPerColumn = 12;
constexpr int kLastColumn = 7;
constexpr int kLastRow = 11;
constexpr int kFirstScreenRow = 14;
constexpr int kNameWidth = 8;

// The listed form of an entry's name: legible on the screen's code page,
// and in the 8 columns at most 7 characters of a longer name and a '>'
// saying that it goes on.
std::string ShownName(const FileEntry& e) {
  if (e.kind == FileEntryKind::kDirectory && e.name == "..") return " parent";
  std::string shown = LegibleName(e.name);
  // A 10-character name such as "CONFIGURE1" is shown as "CONFIGU>".
  if (shown.size() > kNameWidth) return shown.substr(0, kNameWidth - 1) + ">";
  return shown;
}

class Picker {
 public:
  Picker(const char* pattern, int showDirectories)
      : pattern_(pattern), showDirectories_(showDirectories) {}

  // Lists the working directory and shows its first page.
  void Load() {
    list_ = BuildFileList(".", pattern_, showDirectories_, PickerSettings().drives);
    page_ = column_ = row_ = 0;
    ShowPage(0);
  }

  // Returns the key that ended the field; `typed` gets the field's text
  // when the operator changed it, else stays empty.
  int Step(int fieldRow, int fieldCol, std::string& typed) {
    // CursorEntry clamps the cursor and writes column_ and row_ back. A cursor sent past the end
    // by End, Right or PageDown therefore lands on the last entry.
    current_ = CursorEntry();
    if (current_ >= 0) DrawEntry(current_, kStyleHighBright);
    char field[kNameWidth + 1] = "";
    std::string initial;
    // Only files are prefilled. At most 8 characters fit, and the memcpy copies the terminator
    // too, so `field` always ends in a zero byte.
    if (current_ >= 0 && Entry().kind == FileEntryKind::kFile)
      initial = LegibleName(Entry().name).substr(0, kNameWidth);
    std::memcpy(field, initial.c_str(), initial.size() + 1);
    const int key = EditLine(field, fieldRow, fieldCol, kNameWidth, '.', "A-Z0-9",
                             "\r\x1b\x8d\x8c\x8b\x8a\xba\xbb\xb1\xb2",
                             kEditUpper | kEditReplaceFirst | kEditFromBuffer);
    // An unchanged field stands for the entry, whose real name may differ
    // from the legible one shown.
    typed = (field[0] != 0 && initial != field) ? field : "";
    // When Move repaints the page, the old highlight is already gone; otherwise the highlighted
    // entry is drawn normal again here.
    redrawn_ = false;
    Move(key);
    if (!redrawn_ && current_ >= 0 && current_ < Count()) DrawEntry(current_, kStyleNormal);
    return key;
  }

  bool HasEntry() const { return current_ >= 0; }
  const FileEntry& Entry() const { return list_[static_cast<std::size_t>(current_)]; }

 private:
  int Count() const { return static_cast<int>(list_.size()); }

  // The entry under the cursor, cut to the last one; -1 for an empty list.
  int CursorEntry() {
    if (list_.empty()) return -1;
    // With 110 entries, page 1, column 2 and row 3 give 96+24+3=123, clamped to 109. That is 13 on
    // the page, so column 1, row 1.
    int index = std::min(page_ * kPageSize + column_ * kRowsPerColumn + row_, Count() - 1);
    int onPage = index - page_ * kPageSize;
    column_ = onPage / kRowsPerColumn;
    row_ = onPage % kRowsPerColumn;
    return index;
  }

  // Returns false for a page before the first or past the last entry. The caller changes page_
  // only when this succeeds.
  bool ShowPage(int page) {
    if (page < 0 || page * kPageSize >= Count()) return false;
    ClearToEnd(kFirstScreenRow, 1);
    int end = std::min(Count(), (page + 1) * kPageSize);
    int saved = page_;
    // DrawEntry places entries relative to page_, so the new page is set while drawing and
    // restored afterwards.
    page_ = page;
    for (int i = page * kPageSize; i < end; ++i) DrawEntry(i, kStyleNormal);
    page_ = saved;
    redrawn_ = true;
    return true;
  }

  void DrawEntry(int index, int style) {
    const FileEntry& e = list_[static_cast<std::size_t>(index)];
    int onPage = index - page_ * kPageSize;
    // Entry 25 on a page goes to screen row 15, column 22. Non-files are bracketed one column
    // either side and drawn bright.
    int row = kFirstScreenRow + onPage % kRowsPerColumn;
    int col = 2 + 10 * (onPage / kRowsPerColumn);
    std::string shown = ShownName(e);
    if (e.kind == FileEntryKind::kFile) {
      PutText(shown.c_str(), row, col, kNameWidth, ' ', style);
      return;
    }
    PutText("[", row, col - 1, 0, ' ', style);
    PutText(shown.c_str(), row, col, kNameWidth, ' ', style | kStyleBright);
    PutText("]", row, col + kNameWidth, 0, ' ', style);
  }

  void Move(int key) {
    switch (key) {
      case kKeyHome:
        column_ = row_ = 0;
        break;
      case kKeyEnd:
        column_ = kLastColumn;
        row_ = kLastRow;
        break;
      case kKeyUp:
        if (row_ > 0) --row_;
        break;
      case kKeyDown:
        if (row_ < kLastRow) ++row_;
        break;
      case kKeyLeft:
        if (column_ > 0) {
          --column_;
        } else if (page_ > 0 && ShowPage(page_ - 1)) {
          --page_;
        }
        break;
      case kKeyRight:
        // The bound is the entries from this page on, divided by 12. With 30 left, Right reaches
        // column 2 at most. Past column 7 it turns the page instead.
        if (column_ < (Count() - page_ * kPageSize) / kRowsPerColumn) {
          if (column_ < kLastColumn) {
            ++column_;
          } else if (ShowPage(page_ + 1)) {
            ++page_;
          }
        }
        break;
      case kKeyPageDown:
        if (ShowPage(page_ + 1)) {
          ++page_;
          column_ = row_ = 0;
        } else {
          // On the last page, PageDown goes to the last slot, which CursorEntry clamps to the last
          // entry.
          column_ = kLastColumn;
          row_ = kLastRow;
        }
        break;
      case kKeyPageUp:
        if (page_ == 0) {
          column_ = row_ = 0;
        } else if (ShowPage(page_ - 1)) {
          --page_;
          column_ = kLastColumn;
          row_ = kLastRow;
        }
        break;
      default:
        break;
    }
  }

  const char* pattern_;
  int showDirectories_;
  std::vector<FileEntry> list_;
  int page_ = 0, column_ = 0, row_ = 0;
  int current_ = -1;
  bool redrawn_ = false;
};

}  // namespace

int FilePicker(int row, int col, const char* pattern, std::string& name, int showDirectories) {
  Picker picker(pattern, showDirectories);
  picker.Load();
  for (;;) {
    std::string typed;
    const int key = picker.Step(row, col, typed);
    if (key == kKeyEsc) {
      ClearToEnd(kFirstScreenRow, 1);
      return 0;
    }
    if (key != kKeyEnter) continue;
    if (!typed.empty() || (picker.HasEntry() && picker.Entry().kind == FileEntryKind::kFile)) {
      // A typed name wins. Otherwise the entry's listed name is used, without its extension and in
      // upper case unless only case tells it from another.
      name = !typed.empty() ? typed : picker.Entry().name;
      ClearToEnd(kFirstScreenRow, 1);
      return 1;
    }
    if (!picker.HasEntry()) continue;  // nothing listed and nothing typed
    // A directory that cannot be entered is simply listed again.
    if (chdir(picker.Entry().target.c_str()) != 0) {
      Beep();
    }
    picker.Load();
  }
}
