#include "vantsw/comm/setup/setup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

SetupLoad LoadSetupRecord(const std::string& path, SetupRecord* record) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return SetupLoad::kMissing;
  uint8_t bytes[kSetupRecordSize];
  size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (n != sizeof bytes) return SetupLoad::kShort;
  *record = ParseSetupRecord(bytes);
  return SetupLoad::kOk;
}

SetupStore StoreSetupRecord(const std::string& path, const SetupRecord& record) {
  uint8_t bytes[kSetupRecordSize];
  SerializeSetupRecord(record, bytes);

  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return SetupStore::kOpenFailed;
  // mkstemp makes the file private; a setup file is an ordinary file.
  fchmod(fd, 0644 & ~[] { mode_t m = umask(0); umask(m); return m; }());
  size_t done = 0;
  while (done < sizeof bytes) {
    ssize_t w = ::write(fd, bytes + done, sizeof bytes - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  bool ok = done == sizeof bytes && fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return SetupStore::kWriteFailed;
  }
  return SetupStore::kOk;
}
