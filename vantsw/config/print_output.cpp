#include "vantsw/config/print_output.h"


#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/print/output_file.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {

bool PrintToOutput(const std::function<std::string()>& text) {
  PutText("Output file:", 11, 22, 0, ' ', 0);
  char name[40] = "SYS$PRINT";
  for (;;) {
    // File-name characters in either case, with '/' and '-', so that any
    // folder or device of this system can be named (names are
    // case-sensitive here, so the entry is not forced to upper case).
    const int key = EditLine(name, 12, 22, 34, '_', "A-Za-z0-9$.\\_~:/-", "\r\x1b", 0x0A02);
    if (key == kKeyEsc) return false;
    // Files are replaced whole or not at all; devices and pipes are
    // appended to, as a printer expects.
    PrintOutputFile out;
    if (!out.Open(name)) {
      ErrorMessage("Can't open file \"%s\" for write.", name);
      continue;
    }
    if (!out.WriteAndClose(text())) ErrorMessage("Can't write to disk file.");
    return true;
  }
}

}  // namespace vantsw::config
