// The list of recent files: kept in the settings store, newest first.
#pragma once

#include <string>
#include <vector>

#include "veldt/settings.h"

namespace veldt {

inline constexpr int kMaxRecentFiles = 16;

// "FileCount" limited to 0..16, then "File0", "File1", ... up to the first
// missing value.
std::vector<std::string> LoadRecentFiles(const SettingsStore& store);
// Writes at most 16 entries, newest first.
void SaveRecentFiles(SettingsStore& store, const std::vector<std::string>& files);

// After a successful run: puts path, made absolute (AbsolutePath), on top
// unless the list already holds that file under any spelling (letter case
// not considered). Returns whether it was added.
bool AddRecentFile(std::vector<std::string>& files, const std::string& path);

}  // namespace veldt
