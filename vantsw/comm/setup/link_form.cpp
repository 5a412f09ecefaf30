// "CONFIGURE THIS COMPUTER": the link form and reconnecting after it.
#include <cstring>
#include <vector>

#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/comm/setup/port_choices.h"
#include "vantsw/comm/setup/setup_validators.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {

constexpr int kLabelCol = 30;
constexpr int kFieldCol = 46;
// Rows 9..17 hold every type's labels and fields and are cleared on each redraw.
constexpr int kFirstRow = 9, kLastRow = 17;
// Port names are device paths here, far longer than the five characters a
// Windows name needs; the field may use the popup's width.
constexpr int kPortWidth = 32;
constexpr const char* kFieldExits = "\r\x1b\x8b\x8a\x91";  // Enter Esc Up Down F1

// Rebuilt from scratch per connection type; BuildForm ends the label list with a null-text entry.
struct Form {
  std::vector<FieldDescriptor> fields;
  std::vector<LabelEntry> labels;
};

FieldDescriptor Choice(int row, int width, uint16_t* variable, const char* const* list) {
  FieldDescriptor f;
  f.row = static_cast<int16_t>(row);
  f.col = kFieldCol;
  f.width = static_cast<int16_t>(width);
  f.type = kTypeChoice;
  f.variable = variable;
  f.choices = list;
  f.flags = 2;
  return f;
}

FieldDescriptor Value(int row, int width, int type, void* variable) {
  FieldDescriptor f;
  f.row = static_cast<int16_t>(row);
  f.col = kFieldCol;
  f.width = static_cast<int16_t>(width);
  f.type = static_cast<int16_t>(type);
  f.variable = variable;
  f.flags = 0x802;
  return f;
}

FieldDescriptor Drops(int row, int width, uint16_t* route) {
  // route points at the count word, so the field and DropListValidator see the count first, then
  // the drops.
  FieldDescriptor f = Value(row, width, kTypeNumberList, route);
  f.validator = DropListValidator;
  return f;
}

// The rows each connection type shows.
Form BuildForm(SetupRecord& r, const PortChoices& ports) {
  Form form;
  auto label = [&form](int row, const char* text) {
    form.labels.push_back({static_cast<int16_t>(row), kLabelCol, text, 0});
  };
  switch (r.connection_type) {
    case kConnSyMax:
    case kConnNetToNet:
      // Sy/Max has no data-bits field: row 11 shows a fixed "8" at the field column instead.
      label(9, "Port"), label(10, "Baud rate"), label(11, "Data bits"), label(12, "Stop bits");
      label(13, "Parity"), label(14, "Error Check"), label(15, "Timeout");
      label(16, "Trap Errors"), label(17, "Route");
      form.labels.push_back({11, kFieldCol, "8", 2});  // Sy/Max always uses 8 bits
      form.fields = {Choice(9, kPortWidth, &r.link_port, ports.List()),
                     Choice(10, 5, &r.baud, kBaudNames),
                     Choice(12, 1, &r.stop_bits, kStopBitsNames),
                     Choice(13, 4, &r.parity, kParityNames),
                     Choice(14, 3, &r.error_check, kErrorCheckNames),
                     Value(15, 6, kTypeUShort, &r.timeout),
                     Choice(16, 3, &r.trap_errors, kYesNoNames),
                     Drops(17, 31, r.route)};
      break;
    case kConnGateway:
      label(9, "Port"), label(10, "Baud rate"), label(11, "Data bits"), label(12, "Stop bits");
      label(13, "Parity"), label(14, "Route");
      form.fields = {Choice(9, kPortWidth, &r.link_port, ports.List()),
                     Choice(10, 5, &r.baud, kBaudNames),
                     Choice(11, 1, &r.data_bits, kDataBitsNames),
                     Choice(12, 1, &r.stop_bits, kStopBitsNames),
                     Choice(13, 4, &r.parity, kParityNames),
                     Drops(14, 31, r.route)};
      break;
    case kConnModbusRtu:
    case kConnModbusAscii:
      label(9, "Port"), label(10, "Baud rate"), label(11, "Data bits"), label(12, "Stop bits");
      // Modbus serial leaves row 14 empty, having no error-check choice.
      label(13, "Parity"), label(15, "Timeout"), label(16, "Trap Errors"), label(17, "Drop");
      form.fields = {Choice(9, kPortWidth, &r.link_port, ports.List()),
                     Choice(10, 5, &r.baud, kBaudNames),
                     Choice(11, 1, &r.data_bits, kDataBitsNames),
                     Choice(12, 1, &r.stop_bits, kStopBitsNames),
                     Choice(13, 4, &r.parity, kParityNames),
                     Value(15, 6, kTypeUShort, &r.timeout),
                     Choice(16, 3, &r.trap_errors, kYesNoNames),
                     Drops(17, 3, r.route)};
      break;
    case kConnModbusTcp:
      label(9, "Host"), label(10, "Port"), label(15, "Timeout"), label(16, "Trap Errors");
      label(17, "Index");
      // Modbus TCP has no serial settings; host is edited as text 30 wide and the TCP port 4 wide.
      form.fields = {Value(9, 30, kTypeText, r.host), Value(10, 4, kTypeUShort, &r.tcp_port),
                     Value(15, 6, kTypeUShort, &r.timeout),
                     Choice(16, 3, &r.trap_errors, kYesNoNames),
                     Drops(17, 3, r.route)};
      break;
    default:
      break;
  }
  // The null-text entry ends the label list.
  form.labels.push_back({0, 0, nullptr, 0});
  return form;
}

void ShowTypeName(const SetupRecord& r, int style) {
  // A damaged record's type may lie outside the name table, so it is checked before indexing.
  const char* name = r.connection_type < kConnectionTypeCount
                         ? kConnectionTypeNames[r.connection_type]
                         : "INVALID";
  // Style 1 marks the type while it is being chosen, style 2 while the fields are edited.
  PutText(name, 8, kFieldCol, 21, ' ', static_cast<uint32_t>(style));
}

void DrawForm(const Form& form) {
  // Clear what the previous type drew, labels and fields alike.
  for (int row = kFirstRow; row <= kLastRow; ++row) PutText("", row, kLabelCol, 49, ' ', 0);
  DrawLabels(form.labels.data());
  if (!form.fields.empty())
    ShowFields(form.fields.data(), 0, static_cast<int>(form.fields.size()) - 1, 0);
}

// Runs the form on the record in place. True when accepted.
bool RunLinkForm(SetupRecord& r) {
  // The host is edited as a C string; a damaged record may lack its end.
  r.host[sizeof r.host - 1] = '\0';
  // Built once per form run from the port list; fields keep pointers into it, so it must outlive
  // every Form built below.
  PortChoices ports(kPortWidth);
  PutText("Connection type", 8, kLabelCol, 0, ' ', 0);
  for (;;) {
    // Rebuilt on every pass because a type change alters rows and fields; the fields point into r,
    // so edits land directly in the caller's record.
    Form form = BuildForm(r, ports);
    DrawForm(form);
    ShowTypeName(r, 1);
    const int last = static_cast<int>(form.fields.size()) - 1;
    int key = WaitKey();
    int start = -1;
    switch (key) {
      case ' ':
      case '+':
      case kKeyRight:
        // A type change redraws without entering the fields; the route is adjusted first so that a
        // Modbus type never shows a drop count of 0.
        AdjustRouteForType(r, NextConnectionType(r.connection_type));
        continue;
      case '-':
      case kKeyLeft:
        AdjustRouteForType(r, PreviousConnectionType(r.connection_type));
        continue;
      case kKeyEnter:
      case kKeyDown:
        // Enter or Down starts at the first field, Up at the last.
        start = 0;
        break;
      case kKeyUp:
        start = last;
        break;
      case kKeyEsc:
        return false;
      default:
        Beep();
        continue;
    }
    if (last < 0) continue;  // NONE has no fields
    ShowTypeName(r, 2);
    // Editing returns on whichever exit key ended it.
    key = EditFields(form.fields.data(), 0, last, start, kFieldExits, kEditFromBuffer);
    if (key == kKeyEsc) return false;
    // F1 accepts the form just as Enter does.
    if (key == kKeyEnter || key == kKeyF1) return true;
    // Up from the first field or Down from the last: back to the type.
  }
}

}  // namespace

// before is the record as it was before the edit; s.record already holds the edited one.
LinkHandle* ApplyLinkEdit(const SetupRecord& before) {
  SetupState& s = Setup();
  if (LinkNeedsReopen(before, s.record)) {
    // Whatever type the old record had, a link that is open is closed: it
    // no longer matches the record and would otherwise be lost.
    if (s.current_link && s.link.close) s.link.close(s.current_link);
    // With the handle gone, ConnectLink opens a new link from the record instead of re-applying
    // settings to the old one.
    s.current_link = nullptr;
  }
  // Without a reopen, ConnectLink re-applies the line settings and timeout to the open link.
  return ConnectLink();
}

LinkHandle* ConfigureThisComputer() {
  SetupState& s = Setup();
  Popup* popup = PopupOpen(7, 20, 18, 79, "CONFIGURE THIS COMPUTER");
  // The port list is filled only when first needed.
  if (s.ports.empty()) FillPortList();
  // The copy serves twice: it is restored on abort and is the before record that ApplyLinkEdit
  // compares.
  const SetupRecord copy = s.record;
  if (RunLinkForm(s.record)) {
    // Saving is offered only when a link results; a failed connect keeps the edited record in
    // memory unsaved.
    if (ApplyLinkEdit(copy)) SaveSetup();
  } else if (!(s.record == copy)) {
    ErrorWindow("Edit aborted by ESC. Modifications lost.");
    s.record = copy;
  }
  PopupClose(&popup);
  // Returned even after an abort: then it is whatever link was already open.
  return s.current_link;
}
