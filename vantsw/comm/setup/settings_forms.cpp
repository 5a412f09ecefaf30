// "CONFIGURE TERMINAL EMULATOR" and "CONFIGURE REGISTER VIEWER".
#include <algorithm>

#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/comm/setup/port_choices.h"
#include "vantsw/comm/setup/setup_validators.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {

// Builds one descriptor from every member; rows and columns are screen positions, not offsets
// within the popup.
FieldDescriptor Field(int row, int col, int width, int type, void* variable,
                      const char* const* choices, FieldValidator validator, uint32_t flags) {
  FieldDescriptor f;
  f.row = static_cast<int16_t>(row);
  f.col = static_cast<int16_t>(col);
  f.width = static_cast<int16_t>(width);
  f.type = static_cast<int16_t>(type);
  f.variable = variable;
  f.choices = choices;
  f.validator = validator;
  f.flags = flags;
  return f;
}

// Warns and restores only when something changed, so Esc on an untouched form is silent.
void AbortEdit(SetupRecord& record, const SetupRecord& copy) {
  if (record == copy) return;
  ErrorWindow("Edit aborted by ESC. Modifications lost.");
  record = copy;
}

}  // namespace

// Keeps the size within 1..20, writing the nearest bound back and returning 0 with one message; 25
// becomes 20 and 0 becomes 1.
int RegisterViewerSizeValidator(void* variable, int, const FieldDescriptor*) {
  auto* size = static_cast<uint16_t*>(variable);
  if (*size > 20) {
    ErrorMessage("Register Viewer size must be <= 20");
    *size = 20;
    return 0;
  }
  if (*size < 1) {
    ErrorMessage("Register Viewer size must be >= 1");
    *size = 1;
    return 0;
  }
  return 1;
}

int DropListValidator(void* variable, int, const FieldDescriptor*) {
  auto* list = static_cast<uint16_t*>(variable);  // count, then the drops
  // The count is capped at eight, as in the other route loops.
  const unsigned count = std::min<unsigned>(list[0], 8);
  bool ok = true;
  for (unsigned i = 1; i <= count; ++i) {
    if (list[i] <= kHighestDrop) continue;
    // Only the first bad drop gets a message, but each is clamped, so two bad drops give one
    // warning and both become kHighestDrop.
    if (ok) ErrorMessage("Drop %u is above %u", list[i], kHighestDrop);
    list[i] = kHighestDrop;
    ok = false;
  }
  return ok ? 1 : 0;
}

// Only a lower bound: 0 becomes 1.
int RegisterViewerStartValidator(void* variable, int, const FieldDescriptor*) {
  auto* start = static_cast<uint16_t*>(variable);
  if (*start < 1) {
    ErrorMessage("Register Viewer start must be >= 1");
    *start = 1;
    return 0;
  }
  return 1;
}

void ConfigureTerminal(int offer_to_save) {
  SetupState& s = Setup();
  // The port list is filled only when first needed.
  if (s.ports.empty()) FillPortList();
  // Room for a device path: the popup grows to the right as far as the
  // screen allows, never narrower than its usual size.
  PortChoices ports(32);
  // Right edge is the field column plus the widest name plus one, kept within 54..79: a widest
  // name of 20 gives 67, one of 32 gives 79.
  const int right = std::clamp(46 + ports.Width() + 1, 54, 79);
  Popup* popup = PopupOpen(6, 28, 12, right, "CONFIGURE TERMINAL EMULATOR");
  SetupRecord& r = s.record;
  const LabelEntry labels[] = {{7, 30, "Port", 0},      {8, 30, "Baud rate", 0},
                               {9, 30, "Data bits", 0}, {9, 46, "8", 2},
                               {10, 30, "Stop bits", 0}, {11, 30, "Parity", 0},
                               {0, 0, nullptr, 0}};
  const FieldDescriptor fields[] = {
      Field(7, 46, std::max(5, ports.Width()), kTypeChoice, &r.term_port, ports.List(), nullptr, 2),
      Field(8, 46, 5, kTypeChoice, &r.term_baud, kBaudNames, nullptr, 2),
      Field(9, 46, 1, kTypeChoice, &r.term_data_bits, kDataBitsNames, nullptr, 2),
      Field(10, 46, 1, kTypeChoice, &r.term_stop_bits, kStopBitsNames, nullptr, 2),
      Field(11, 46, 4, kTypeChoice, &r.term_parity, kParityNames, nullptr, 2)};
  constexpr int kLast = 4;
  DrawLabels(labels);
  ShowFields(fields, 0, kLast, 0);
  const SetupRecord copy = r;
  int start = 0;
  for (;;) {
    // Up from the first field wraps to the last and Down from the last wraps to the first, so only
    // Enter, Esc or F1 end the loop.
    int key = EditFields(fields, 0, kLast, start, "\r\x1b\x91", kEditFromBuffer);
    if (key == kKeyUp) {
      start = kLast;
      continue;
    }
    if (key == kKeyDown) {
      start = 0;
      continue;
    }
    if (key == kKeyEsc) AbortEdit(r, copy);
    else if (offer_to_save && !(r == copy)) SaveSetup();
    break;
  }
  PopupClose(&popup);
}

void ConfigureRegisterViewer(int offer_to_save) {
  SetupState& s = Setup();
  Popup* popup = PopupOpen(6, 28, 13, 61, "CONFIGURE REGISTER VIEWER");
  SetupRecord& r = s.record;
  const LabelEntry labels[] = {{7, 30, "Priority", 0},          {8, 30, "Status Registers", 0},
                               {9, 30, "Screen Size", 0},       {10, 30, "Starting Register", 0},
                               {11, 30, "Register Set", 0},     {12, 30, "Identify Module", 0},
                               {0, 0, nullptr, 0}};
  const FieldDescriptor fields[] = {
      Field(7, 48, 12, kTypeChoice, &r.rv_priority, kPriorityNames, nullptr, 2),
      Field(8, 48, 3, kTypeChoice, &r.rv_status_registers, kYesNoNames, nullptr, 2),
      Field(9, 48, 2, kTypeUShort, &r.rv_screen_size, nullptr, RegisterViewerSizeValidator, 0x802),
      Field(10, 48, 4, kTypeUShort, &r.rv_start_register, nullptr, RegisterViewerStartValidator,
            0x802),
      Field(11, 48, 3, kTypeChoice, &r.register_set, kRegisterSetNames, nullptr, 2),
      Field(12, 48, 3, kTypeChoice, &r.rv_identify, kYesNoNames, nullptr, 2)};
  constexpr int kLast = 5;
  DrawLabels(labels);
  ShowFields(fields, 0, kLast, 0);
  const SetupRecord copy = r;
  int key = EditFields(fields, 0, kLast, 0, "\r\x1b\x8b\x8a\x91", 0xA00);
  while (key == kKeyUp) key = EditFields(fields, 0, kLast, kLast, "\r\x1b\x8b\x8a\x91", 0xA00);
  if (key == kKeyEsc) AbortEdit(r, copy);
  else if (offer_to_save) SaveSetup();
  PopupClose(&popup);
}
