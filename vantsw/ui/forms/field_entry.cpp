// Editing form fields: one field (AcceptField) and a walk over a form
// (EditFields).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

namespace {

// A descriptor with a type that cannot be edited is a fault in the
// program's tables, not in anything the operator did; going on could
// store into a variable of the wrong size. The terminal is given back
// before the program ends so the shell is usable and the reason readable.
[[noreturn]] void IllegalTypeCode() {
  static const char kMessage[] = "Illegal DataType code passed to AcceptField";
  FieldError(kMessage);
  ScreenExit();
  std::fprintf(stderr, "%s\n", kMessage);
  std::exit(EXIT_FAILURE);
}

// Bytes of the variable behind a field of this type (see data_types.h).
std::size_t VariableSize(int type, int width) {
  switch (type) {
    case kTypeUShort:
    case kTypeShort:
    case kTypeState: return 2;
    case kTypePhone: return 11;
    case kTypeSsnText: return 10;
    case kTypeText:
    case kTypeDigitDash:
    case kTypeDigits:
    case kTypeDialString: return static_cast<std::size_t>(width) + 1;
    default: return 4;
  }
}

}  // namespace

int AcceptField(const FieldDescriptor* field, const char* exitKeys, std::uint32_t extraFlags) {
  const std::uint32_t flags = extraFlags | field->flags;
  const int type = std::abs(field->type);
  if (type == kTypeChoice)
    return ChoiceField(field->row, field->col, field->choices,
                       static_cast<std::uint16_t*>(field->variable), exitKeys, flags);
  const char* keys = TypeAcceptedKeys(type);
  if (type != kTypeNumberList && keys == nullptr) IllegalTypeCode();

  const int width = std::clamp<int>(field->width, 0, kFieldMaxWidth);
  int key = 0;
  for (;;) {
    char text[kFieldMaxWidth + 1] = "";
    if ((flags & kEditFromBuffer) && !FormatValue(text, field->variable, type, width))
      text[0] = 0;
    if (type == kTypeNumberList) {
      key = EditNumberList(field->row, field->col, static_cast<std::uint16_t*>(field->variable),
                           flags);
    } else {
      key = EditLine(text, field->row, field->col, width, '.', keys, exitKeys,
                     flags | (type == kTypeState ? kEditUpper : 0));
    }
    int ok = 1;
    bool empty = false;
    if (type != kTypeNumberList) {
      // Parsed into a copy: a refused text never reaches the variable, even
      // when the operator leaves the field with an arrow.
      const std::size_t size = VariableSize(type, width);
      alignas(8) unsigned char scratch[kFieldMaxWidth + 8];
      std::memcpy(scratch, field->variable, size);
      ok = ParseValue(scratch, text, type, width);
      empty = field->type < 0 && text[0] == 0;
      if (ok || empty) std::memcpy(field->variable, scratch, size);
    }
    // Esc still stores what parses: the setup forms compare the record
    // with their copy to tell the operator that changes were thrown away,
    // and that must include the field Esc was pressed in. It is not
    // checked further, since the caller is about to discard it.
    if (empty || key == kKeyEsc) {
      ok = 1;
    } else if (!ok) {
      FieldError("Unacceptable format of data");
    } else if (field->validator != nullptr) {
      ok = field->validator(field->variable, width, field);
    }
    if (ok || key != kKeyEnter) break;
  }
  ShowField(field, extraFlags);
  return key;
}

int EditFields(const FieldDescriptor* table, int first, int last, int current,
               const char* extraExitKeys, std::uint32_t initialFlags) {
  // Room for the caller's keys and the two arrows, as a key string.
  std::string exits(extraExitKeys != nullptr ? extraExitKeys : "");
  exits.resize(std::min<std::size_t>(exits.size(), 61));
  exits += KeyCode(kKeyDown);
  exits += KeyCode(kKeyUp);

  if (last < first) return kKeyEsc;
  std::vector<std::uint32_t> flags(static_cast<std::size_t>(last - first + 1), initialFlags);
  int i = std::clamp(current, first, last);
  for (;;) {
    std::uint32_t& f = flags[static_cast<std::size_t>(i - first)];
    const int key = AcceptField(&table[i], exits.c_str(), f);
    if (key != kKeyEsc) f |= kEditFromBuffer;
    if (key == kKeyDown) {
      if (i >= last) return key;
      ++i;
    } else if (key == kKeyUp) {
      if (i <= first) return key;
      --i;
    } else if (key == kKeyEnter) {
      if (i >= last) return key;
      ++i;
    } else {
      return key;
    }
  }
}
