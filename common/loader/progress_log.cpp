#include "common/loader/progress_log.h"

namespace loader {

std::string ApplyLogMessage(const std::string& old_text,
                            const std::string& message, bool replace_top) {
  std::string old = old_text.substr(0, kLogKeep);
  if (replace_top) {
    // Drop the top line; a log of one line is replaced whole.
    size_t nl = old.find('\n');
    old = nl == std::string::npos ? std::string() : old.substr(nl + 1);
  }
  return message + "\r\n" + old;
}

}  // namespace loader
