#include "vantsw/comm/setup/setup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The trailer: a marker line, then one "name=path" line per device. Text,
// so that a look at the file says what it holds.
constexpr char kPathsMarker[] = "VANTSW-PORTS\n";
constexpr size_t kMaxTrailer = 8192;

std::string PathsTrailer(const SetupPaths& paths) {
  std::string out;
  auto line = [&](const char* name, const std::string& device) {
    // A path with a line end in it cannot be stored this way; such a
    // device is remembered by its index only.
    if (device.empty() || device.find_first_of("\n\r") != std::string::npos) return;
    out += name;
    out += '=';
    out += device;
    out += '\n';
  };
  line("link", paths.link_port);
  line("terminal", paths.term_port);
  return out.empty() ? out : kPathsMarker + out;
}

SetupPaths ParsePathsTrailer(const std::string& text) {
  SetupPaths paths;
  if (text.rfind(kPathsMarker, 0) != 0) return paths;  // not ours: ignored
  size_t at = std::strlen(kPathsMarker);
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a cut line is not trusted
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq), device = line.substr(eq + 1);
    if (name == "link") paths.link_port = device;
    else if (name == "terminal") paths.term_port = device;
  }
  return paths;
}

}  // namespace

SetupLoad LoadSetupRecord(const std::string& path, SetupRecord* record, SetupPaths* paths) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return SetupLoad::kMissing;
  uint8_t bytes[kSetupRecordSize];
  size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::string trailer;
  if (n == sizeof bytes && paths) {
    trailer.resize(kMaxTrailer);
    trailer.resize(std::fread(trailer.data(), 1, trailer.size(), f));
  }
  std::fclose(f);
  if (n != sizeof bytes) return SetupLoad::kShort;
  *record = ParseSetupRecord(bytes);
  if (paths) *paths = ParsePathsTrailer(trailer);
  return SetupLoad::kOk;
}

SavedPort FindSavedPort(const std::string& device, std::vector<std::string>* ports,
                        uint16_t* index, size_t max_ports) {
  if (device.empty()) return SavedPort::kNone;
  auto at = std::find(ports->begin(), ports->end(), device);
  if (at == ports->end()) {
    // A device that exists but is not listed (a pty, a name outside the
    // usual folders) is still the one the operator chose.
    if (::access(device.c_str(), F_OK) != 0 || ports->size() >= max_ports) return SavedPort::kGone;
    ports->push_back(device);
    at = ports->end() - 1;
  }
  *index = static_cast<uint16_t>(at - ports->begin());
  return SavedPort::kListed;
}

SetupStore StoreSetupRecord(const std::string& path, const SetupRecord& record,
                            const SetupPaths& paths) {
  std::string bytes(kSetupRecordSize, '\0');
  SerializeSetupRecord(record, reinterpret_cast<uint8_t*>(bytes.data()));
  bytes += PathsTrailer(paths);

  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return SetupStore::kOpenFailed;
  // mkstemp makes the file private; a setup file is an ordinary file.
  fchmod(fd, 0644 & ~[] { mode_t m = umask(0); umask(m); return m; }());
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  bool ok = done == bytes.size() && fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return SetupStore::kWriteFailed;
  }
  return SetupStore::kOk;
}
