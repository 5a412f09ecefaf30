// Showing form fields and labels without editing them.
#include <cstdlib>

#include "vantsw/ui/forms/data_types.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/screen.h"

namespace {
constexpr int kNumberListWidth = 31;
}

void ShowChoice(int row, int col, const char* const* list, int index, int width,
                std::uint32_t flags) {
  const char* text = "INVALID";
  if (list != nullptr && index >= 0) {
    // Counting stops at the list's null end, so an index past it is never read: for {"NONE",
    // "EVEN", "ODD", null} and index 3, n stops at 3 and "INVALID" is shown.
    int n = 0;
    while (n <= index && list[n] != nullptr) ++n;
    if (n > index) text = list[index];
  }
  PutText(text, row, col, width, ' ', flags);
}

void ShowNumberList(int row, int col, const std::uint16_t* list, std::uint32_t flags) {
  // Eight values of at most five digits each, plus seven commas, make 47 characters, which fits
  // these 49 bytes.
  char text[8 * 6 + 1];
  FormatNumberList(text, list);
  PutText(text[0] != 0 ? text : "NONE", row, col, kNumberListWidth, ' ', flags);
}

void ShowField(const FieldDescriptor* field, std::uint32_t extraFlags) {
  const std::uint32_t flags = extraFlags | field->flags;
  const int type = std::abs(field->type);
  if (type == kTypeChoice) {
    ShowChoice(field->row, field->col, field->choices,
               *static_cast<const std::int16_t*>(field->variable), field->width, flags);
    return;
  }
  if (type == kTypeNumberList) {
    ShowNumberList(field->row, field->col, static_cast<const std::uint16_t*>(field->variable),
                   flags);
    return;
  }
  // The width is clamped to 0..83 so the text always fits the 84-byte buffer below.
  const int width = field->width < 0 ? 0 : (field->width > kFieldMaxWidth ? kFieldMaxWidth
                                                                         : field->width);
  char text[kFieldMaxWidth + 1];
  FormatValue(text, field->variable, type, width);  // empty text when it has no form
  // Fields flagged kEditOverwrite are padded with '0' instead of spaces.
  PutText(text, field->row, field->col, width, (flags & kEditOverwrite) ? '0' : ' ', flags);
}

void ShowFields(const FieldDescriptor* table, int first, int last, std::uint32_t extraFlags) {
  // Both ends are inclusive; if last is below first, nothing is shown.
  for (int i = first; i <= last; ++i) ShowField(&table[i], extraFlags);
}

void DrawLabels(const LabelEntry* table) {
  // The loop's only bound is the entry with null text.
  for (const LabelEntry* l = table; l->text != nullptr; ++l)
    PutText(l->text, l->row, l->col, 0, ' ', l->flags);
}
