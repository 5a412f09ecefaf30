/*
 * Opens a popup for each printout, settles the date source and hands a text builder to
 * PrintToOutput, which calls it only once an output is open.
 */
#include "vantsw/config/print_config_screen.h"

#include <ctime>

#include "vantsw/config/actual_layout_printout.h"
#include "vantsw/config/print_output.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/popup.h"

namespace vantsw::config {
namespace {

DateSource OrNow(const DateSource& date) {
  if (date) return date;
  // std::time is read each time a heading asks for its date, not once here.
  return [] { return PrintoutDate(std::time(nullptr)); };
}

}  // namespace

void PrintConfigScreen(ConfigState& state, const DateSource& date) {
  Popup* popup = PopupOpen(10, 20, 13, 58, "PRINT OFFLINE");
  const DateSource when = OrNow(date);
  PrintToOutput([&] { return ConfigPrintout(state.working, when); });
  PopupClose(&popup);
}

void PrintActualLayoutScreen(ModuleLink* link, const DateSource& date) {
  Popup* popup = PopupOpen(10, 20, 13, 58, "PRINT ACTUAL SYSTEM LAYOUT");
  LayoutTable layout{};
  int count = 0;
  // Without a link, or after a failed read, the error is shown and the popup closes without asking
  // for a name.
  if (!link || !link->ReadActualLayout(layout, count)) {
    ErrorMessage("%s", link ? link->LastError().c_str() : kNoLinkError);
    PopupClose(&popup);
    return;
  }
  const DateSource when = OrNow(date);
  PrintToOutput([&] { return ActualLayoutPrintout(layout, count, when); });
  PopupClose(&popup);
}

}  // namespace vantsw::config
