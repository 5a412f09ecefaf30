#pragma once
// Configuration files to and from their text form, for the command line.
// Each returns false with a message for the operator in *error; a failed
// import writes nothing.

#include <string>

namespace vantsw::config {

// The configuration file `vtm` as text into `out` (written through a
// temporary file and a rename), or onto standard output when `out` is empty.
bool ExportConfigText(const std::string& vtm, const std::string& out, std::string* error);

// The text file `text` (standard input when it is "-") parsed whole, then
// written as the configuration file `vtm`.
bool ImportConfigText(const std::string& text, const std::string& vtm, std::string* error);

}  // namespace vantsw::config
