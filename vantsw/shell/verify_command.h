#pragma once
// Whether a module holds the configuration of a file, for scripts.

#include <string>

inline constexpr int kExitDiffers = 3;

// Fetches the module's configuration and compares what a send of the file
// would put into the module with it. 0 equal; 3 different, with a unified
// diff of their text forms on standard output ("-" the file, "+" the
// module); 1 a setup-file, file, link or module error.
int ScriptVerify(const std::string& setup_file, const std::string& file);
