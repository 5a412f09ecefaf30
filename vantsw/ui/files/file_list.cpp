#include "vantsw/ui/files/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vantsw/ui/files/wild_match.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct DiskName {
  std::string name;
  bool isDirectory;
};

// Every name in `dir` except "."; false when it cannot be read. Links are
// followed so a link to a directory can be entered; names whose target is
// gone are skipped, since they could be neither opened nor entered.
bool ReadDirectory(const std::string& dir, std::vector<DiskName>& out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0) continue;
    struct stat st {};
    std::string full = dir + "/" + e->d_name;
    if (stat(full.c_str(), &st) != 0) continue;
    out.push_back({e->d_name, S_ISDIR(st.st_mode)});
  }
  closedir(d);
  return true;
}

// A file's listed name: without what follows its last '.'.
std::string Stem(std::string name) {
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// Names differing only in case would be listed as the same name twice,
// and choosing either would open the same file. Each of them is listed
// under its own case instead ("F001" and "f001"), a name DiskFileName
// leads back to that very file. `list` is sorted, so such names are
// neighbours; they stay in the byte order of their names on disk.
void ListCollisionsInOwnCase(std::vector<FileEntry>& list) {
  for (std::size_t first = 0; first < list.size();) {
    std::size_t end = first + 1;
    while (end < list.size() && list[end].kind == list[first].kind &&
           list[end].name == list[first].name)
      ++end;
    if (end - first > 1)
      for (std::size_t i = first; i < end; ++i)
        list[i].name = list[i].kind == FileEntryKind::kFile ? Stem(list[i].target)
                                                            : list[i].target;
    first = end;
  }
  // Names differing only in the case of their extension ("a.VTM" and
  // "a.vtm") still come out alike; the name returned cannot tell them
  // apart, so only the first, the one that name opens, is listed.
  list.erase(std::unique(list.begin(), list.end(),
                         [](const FileEntry& a, const FileEntry& b) {
                           return a.kind == b.kind && a.name == b.name;
                         }),
             list.end());
}

bool IsRoot(const std::string& dir) {
  char* real = realpath(dir.c_str(), nullptr);
  bool root = real != nullptr && std::strcmp(real, "/") == 0;
  std::free(real);
  return root;
}

}  // namespace

std::vector<DriveEntry> StandardDrives() {
  std::vector<DriveEntry> drives{{"/", "/"}};
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/' && std::strcmp(home, "/") != 0)
    drives.push_back({"~", home});
  return drives;
}

std::vector<FileEntry> BuildFileList(const std::string& dir, const char* pattern,
                                     int showDirectories,
                                     const std::vector<DriveEntry>& drives) {
  std::vector<FileEntry> list;
  std::vector<DiskName> names;
  ReadDirectory(dir, names);
  bool atRoot = IsRoot(dir);
  for (const DiskName& n : names) {
    bool parent = n.name == "..";
    // Dot files are the system's and the user's settings, not
    // configurations; listing them would bury the few names that matter.
    if (!parent && n.name[0] == '.') continue;
    if (parent && atRoot) continue;
    std::string upper = Upper(n.name);
    if (n.isDirectory) {
      if (showDirectories == 0) continue;
      list.push_back({upper, n.name, FileEntryKind::kDirectory});
    } else if (WildMatch(pattern, upper.c_str())) {
      list.push_back({Stem(upper), n.name, FileEntryKind::kFile});
    }
  }
  std::sort(list.begin(), list.end(), [](const FileEntry& a, const FileEntry& b) {
    bool pa = a.name == "..", pb = b.name == "..";
    if (pa != pb) return pa;
    if (a.name != b.name) return a.name < b.name;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.target < b.target;
  });
  ListCollisionsInOwnCase(list);
  if (showDirectories != 0)
    for (const DriveEntry& d : drives) list.push_back({d.label, d.path, FileEntryKind::kDrive});
  return list;
}

std::string DiskFileName(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) return path;
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string wanted = Upper(base);
  std::vector<DiskName> names;
  if (!ReadDirectory(dir, names)) return path;
  // Of several names alike but for case, the one whose name part (before
  // the extension the program added) is as asked: a name listed in its
  // own case opens its own file. Failing that, the first in byte order,
  // so the choice does not depend on the order of the directory.
  const std::string stem = Stem(base);
  std::string best;
  bool bestExact = false;
  for (const DiskName& n : names) {
    if (Upper(n.name) != wanted) continue;
    const bool exact = Stem(n.name) == stem;
    if (best.empty() || (exact && !bestExact) || (exact == bestExact && n.name < best)) {
      best = n.name;
      bestExact = exact;
    }
  }
  if (best.empty()) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}
