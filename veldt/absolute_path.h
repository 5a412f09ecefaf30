// The one spelling of an image file that the settings and the recent files
// keep: absolute and cleaned, so that a name typed relative to one folder
// still finds the file when the program starts from another, and "fw.vld"
// and "./fw.vld" are recognised as the same file.
#pragma once

#include <string>

namespace veldt {

// path made absolute against the current folder, with "." and ".." steps
// and doubled or trailing slashes removed; symbolic links are left as they
// are. An empty path stays empty (no file chosen).
std::string AbsolutePath(const std::string& path);

}  // namespace veldt
