// The text of the progress log: newest message on top, replacing messages
// overwrite the top line, and only the newest 4095 characters of the old
// text are kept so the log cannot grow without bound during a long run.
#pragma once

#include <string>

namespace loader {

inline constexpr size_t kLogKeep = 4095;

// Returns the log text after adding message (without any leading 0x01;
// replace_top says whether it replaces the top line) to old_text. Lines
// are separated by "\r\n".
std::string ApplyLogMessage(const std::string& old_text,
                            const std::string& message, bool replace_top);

}  // namespace loader
