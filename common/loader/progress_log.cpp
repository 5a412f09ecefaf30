#include "common/loader/progress_log.h"

namespace loader {

std::string ApplyLogMessage(const std::string& old_text,
                            const std::string& message, bool replace_top) {
  std::string old = old_text.substr(0, kLogKeep);
  if (replace_top) {
    // Drop the top line. A text without a line break is not a line the
    // run wrote (the window's "Cancelling..."), so it stays below.
    size_t nl = old.find('\n');
    if (nl != std::string::npos) old = old.substr(nl + 1);
  }
  return message + "\r\n" + old;
}

}  // namespace loader
