#include "veldt/absolute_path.h"

#include <filesystem>
#include <system_error>

namespace veldt {

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  // Without a current folder (it was removed) the name is kept as given
  // rather than lost; the run reports the missing file itself.
  if (ec) p = fs::path(path);
  std::string clean = p.lexically_normal().string();
  // "dir/fw.vld/" names the same entry as "dir/fw.vld"; the root keeps its slash.
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

}  // namespace veldt
