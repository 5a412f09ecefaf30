/*
 * Builds the port box entries: the enumerated names, plus the settings' port when it is an
 * absolute path to an existing character device, sorted with NaturalLess and freed of repeats.
 * PreferredPortIndex then picks the row to select.
 */
#include "veldt/port_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace veldt {

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      // Compare digit runs by value: strip leading zeros, then length, then text.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      // Example: for ttyS02 and ttyS10 the runs 02 and 10 become 2 and 10 once zeros are stripped,
      // and lengths 1 against 2 put ttyS02 first. Equal values such as 07 and 7 fall through and
      // continue.
      if (ie - is != je - js) return ie - is < je - js;
      int c = a.compare(is, ie - is, b, js, je - js);
      if (c != 0) return c < 0;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // One name ran out, so the shorter remainder sorts first: ttyS comes before ttyS1. Two equal
  // names give false.
  return a.size() - i < b.size() - j;
}

std::vector<std::string> PortBoxEntries(std::vector<std::string> found,
                                        const std::string& preferred,
                                        bool (*exists)(const std::string&)) {
  if (!preferred.empty() && preferred[0] == '/' &&
      std::find(found.begin(), found.end(), preferred) == found.end() && exists(preferred))
    found.push_back(preferred);
  std::sort(found.begin(), found.end(), NaturalLess);
  // unique drops only adjacent equal names, which the sort has brought together. Names equal only
  // by value, such as ttyS07 and ttyS7, both stay.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

int PreferredPortIndex(const std::vector<std::string>& entries, const std::string& preferred) {
  if (entries.empty()) return -1;
  auto it = std::find(entries.begin(), entries.end(), preferred);
  return it == entries.end() ? 0 : static_cast<int>(it - entries.begin());
}

bool DeviceExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a by-path link counts when its target is a character device. A
  // missing path or any other file type gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace veldt
