#include "veldt/recent_files.h"

#include <algorithm>
#include <cctype>

#include "veldt/absolute_path.h"

namespace veldt {

std::vector<std::string> LoadRecentFiles(const SettingsStore& store) {
  std::vector<std::string> files;
  auto count = store.ReadNumber("FileCount");
  if (!count) return files;
  long n = std::clamp<long>(*count, 0, kMaxRecentFiles);
  for (long i = 0; i < n; ++i) {
    auto value = store.ReadString("File" + std::to_string(i));
    if (!value) break;
    files.push_back(*value);
  }
  return files;
}

void SaveRecentFiles(SettingsStore& store, const std::vector<std::string>& files) {
  long n = std::min<long>(static_cast<long>(files.size()), kMaxRecentFiles);
  store.WriteNumber("FileCount", n);
  for (long i = 0; i < n; ++i)
    store.WriteString("File" + std::to_string(i), files[static_cast<size_t>(i)]);
  store.Flush();
}

namespace {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}
}  // namespace

bool AddRecentFile(std::vector<std::string>& files, const std::string& path) {
  // The list is read from other folders later, so it holds absolute paths;
  // entries a former version stored as typed are compared the same way.
  // Whole-text comparison: a longer path that merely starts with this one
  // (fw.vld beside fw.vld.old) is another file and must not hide it.
  std::string absolute = AbsolutePath(path);
  for (const auto& f : files)
    if (SameIgnoringCase(AbsolutePath(f), absolute)) return false;
  files.insert(files.begin(), absolute);
  return true;
}

}  // namespace veldt
