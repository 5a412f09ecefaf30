#pragma once
// Whole transfers for scripts, without the full-screen display: connect with
// the link of a setup file, check the module, fetch or send, and say on
// standard error what happens. Each returns the exit status of the program:
// 0 done, 1 a setup file, link, module or file error (its text printed).

#include <string>

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Module configuration into the configuration file `out`.
int ScriptFetch(const std::string& setup_file, const std::string& out);
// The configuration file `in` into the module.
int ScriptSend(const std::string& setup_file, const std::string& in);
