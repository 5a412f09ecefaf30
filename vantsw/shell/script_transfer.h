#pragma once
// Whole transfers for scripts, without the full-screen display: connect with
// the link of a setup file, check the module, fetch or send, and say on
// standard error what happens. Each returns the exit status of the program:
// 0 done, 1 a setup file, link, module or file error (its text printed).

#include <string>

#include "vantsw/shell/script_link.h"

// Module configuration into the configuration file `out`.
int ScriptFetch(const std::string& setup_file, const std::string& out);
// The configuration file `in` into the module, which must identify as a
// VANT unless `force` is set.
int ScriptSend(const std::string& setup_file, const std::string& in, bool force = false);
