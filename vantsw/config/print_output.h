#pragma once
// The output-name step of the printouts: "Output file:" in the open popup,
// the name (first "SYS$PRINT") edited until it can be opened for writing,
// then the text written there.

#include <functional>
#include <string>

namespace vantsw::config {

// Returns false when the operator left with Esc (nothing is written, no
// file is created). `text` is asked for once the file is open.
bool PrintToOutput(const std::function<std::string()>& text);

}  // namespace vantsw::config
