#include "vantsw/config/print_output.h"

#include <cstdio>

#include "vantsw/ui/error_window.h"
#include "vantsw/ui/forms/edit_line.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {

bool PrintToOutput(const std::function<std::string()>& text) {
  PutText("Output file:", 11, 22, 0, ' ', 0);
  char name[40] = "SYS$PRINT";
  for (;;) {
    // File-name characters, and '/' so that a folder can be given on this
    // system.
    const int key = EditLine(name, 12, 22, 34, '_', "A-Z0-9$.\\_~:/", "\r\x1b", 0x1A02);
    if (key == kKeyEsc) return false;
    std::FILE* out = std::fopen(name, "w");
    if (!out) {
      ErrorMessage("Can't open file \"%s\" for write.", name);
      continue;
    }
    const std::string body = text();
    const bool written = std::fwrite(body.data(), 1, body.size(), out) == body.size();
    if (std::fclose(out) != 0 || !written) ErrorMessage("Can't write to disk file.");
    return true;
  }
}

}  // namespace vantsw::config
