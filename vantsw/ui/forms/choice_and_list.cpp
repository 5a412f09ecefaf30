// The two field kinds with editors of their own: choice lists and number
// lists.
#include <algorithm>
#include <cstring>
#include <string>

#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/char_set.h"
#include "vantsw/ui/forms/data_types.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

namespace {
constexpr int kNumberListWidth = 31;
}

int ChoiceField(int row, int col, const char* const* list, std::uint16_t* index,
                const char* exitKeys, std::uint32_t flags) {
  static const char* const kEmpty[] = {"", nullptr};
  if (list == nullptr || list[0] == nullptr) list = kEmpty;
  int n = 0, width = 0;
  for (; list[n] != nullptr; ++n) width = std::max(width, static_cast<int>(std::strlen(list[n])));
  KeySet exits;
  BuildKeySet(exitKeys, exits);
  int i = *index % n;
  for (;;) {
    PutText(list[i], row, col, width, ' ', kStyleHighlight);
    const int key = WaitKey();
    switch (key) {
      case ' ':
      case kKeyRight:
        i = (i + 1) % n;
        continue;
      case kKeyLeft:
        i = (i + n - 1) % n;
        continue;
      case '+': case 'S': case 's': case 'Y': case 'y':
        if (i < n - 1) ++i;
        continue;
      case '-': case 'N': case 'n':
        if (i > 0) --i;
        continue;
      default:
        break;
    }
    if (exits.Has(key)) {
      // Stored on Esc too, so a form that keeps a copy sees the change and
      // can say that it was thrown away.
      *index = static_cast<std::uint16_t>(i);
      PutText(list[i], row, col, width, ' ', flags);
      return key;
    }
    if (IsTypedCharacter(key)) Beep();  // a character the field does not take
  }
}

int EditNumberList(int row, int col, std::uint16_t* list, std::uint32_t flags) {
  if (list[0] > kNumberListMax) list[0] = kNumberListMax;
  char text[kNumberListWidth + 1 + 16];
  FormatNumberList(text, list);
  // Eight large values need more than the 31 columns: the entry shows the
  // text cut. Taken back as it stands, that cut text would silently drop
  // or shorten values, so it only counts once the operator changes it.
  const bool cut = std::strlen(text) > kNumberListWidth;
  const std::string shown(text, std::min<std::size_t>(std::strlen(text), kNumberListWidth));
  int key;
  // A refused text after Enter is edited again as typed, the cursor at its
  // end; after an arrow the field is left with the list as it was, like
  // every other field.
  for (std::uint32_t editFlags = flags;;
       editFlags = (flags | kEditFromBuffer) & ~kEditReplaceFirst) {
    key = EditLine(text, row, col, kNumberListWidth, ' ', "0-9, ", "\r\x1b\x8a\x8b", editFlags);
    if (key == kKeyEsc) break;
    if (cut && (editFlags & kEditFromBuffer) && shown == text) break;
    // More values than the list holds, or one beyond 16 bits, would be
    // lost silently; the operator corrects the text instead.
    if (ParseNumberList(list, text)) break;
    FieldError("Unacceptable format of data");
    if (key != kKeyEnter) break;
  }
  ShowNumberList(row, col, list, flags);
  return key;
}
