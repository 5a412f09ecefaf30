// Form declarations: field descriptors, label tables and line-entry flags.
//
// How to declare a form. Keep the variables and the two tables static in
// the screen that owns them; the routines only read the tables:
//
//   static std::uint16_t timeout;            // type 2: uint16_t
//   static std::uint16_t parity;             // type 0: index into kParity
//   static char host[31];                    // type 1: width + 1 bytes
//   static std::uint16_t route[9];           // type 28: count + 8 values
//   static const char* const kParity[] = {"NONE", "EVEN", "ODD", nullptr};
//
//   static const FieldDescriptor kFields[] = {
//       {.row = 5, .col = 30, .width = 4, .type = kTypeChoice,
//        .variable = &parity, .choices = kParity, .flags = 2},
//       {.row = 6, .col = 30, .width = 6, .type = kTypeUShort,
//        .variable = &timeout, .validator = CheckTimeout, .flags = 0x802},
//       {.row = 7, .col = 30, .width = 30, .type = -kTypeText,  // may stay empty
//        .variable = host, .flags = 0x802},
//       {.row = 8, .col = 30, .width = 31, .type = kTypeNumberList,
//        .variable = route, .flags = 0x802},
//   };
//   static const LabelEntry kLabels[] = {
//       {5, 10, "Parity", 0}, {6, 10, "Timeout", 0}, {7, 10, "Host", 0},
//       {8, 10, "Route", 0}, {0, 0, nullptr, 0}};
//
//   DrawLabels(kLabels);
//   ShowFields(kFields, 0, 3, 0);
//   int key = EditFields(kFields, 0, 3, 0, "\r\x1b\x91", kEditFromBuffer);
//
// Type codes and variable sizes are listed in data_types.h.
#pragma once

#include <cstdint>

#include "vantsw/ui/forms/data_types.h"

// EditLine flags (also the field flags of a descriptor).
inline constexpr std::uint32_t kEditStyleMask = 0x07;      // style code of the field
inline constexpr std::uint32_t kEditCentre = 0x20;         // with kEditPad
inline constexpr std::uint32_t kEditRight = 0x40;          // with kEditPad
inline constexpr std::uint32_t kEditPad = 0x80;            // result padded to width
inline constexpr std::uint32_t kEditHidden = 0x100;        // echo fill characters
inline constexpr std::uint32_t kEditFromBuffer = 0x200;    // start from the buffer
inline constexpr std::uint32_t kEditAutoExit = 0x400;      // full field acts as Enter
inline constexpr std::uint32_t kEditReplaceFirst = 0x800;  // first key replaces text
inline constexpr std::uint32_t kEditUpper = 0x1000;        // a..z typed as A..Z
inline constexpr std::uint32_t kEditBeepStart = 0x2000;
inline constexpr std::uint32_t kEditQuiet = 0x4000;        // no beep for refused keys
inline constexpr std::uint32_t kEditOverwrite = 0x10000;   // overwrite mode; for
                                                           // shown fields: '0' fill

// The field text is built in an 84-byte buffer.
inline constexpr int kFieldMaxWidth = 83;

struct FieldDescriptor;

// Called after a successful parse. Returns nonzero to accept; a refusing
// validator shows its own message (ErrorMessage) and may store a corrected
// value before returning 0.
using FieldValidator = int (*)(void* variable, int width, const FieldDescriptor* field);

struct FieldDescriptor {
  std::int16_t row = 0;
  std::int16_t col = 0;
  std::int16_t width = 0;  // at most kFieldMaxWidth
  // DataType code; negative: the same type, but the field may stay empty.
  std::int16_t type = 0;
  void* variable = nullptr;
  const char* const* choices = nullptr;  // type 0: null-ended list
  FieldValidator validator = nullptr;    // other types: optional
  std::uint32_t flags = 0;
};

// One label of a form; a table ends with an entry whose text is null.
struct LabelEntry {
  std::int16_t row = 0;
  std::int16_t col = 0;
  const char* text = nullptr;
  std::uint32_t flags = 0;  // PutText style
};
