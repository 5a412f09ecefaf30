#include "vantsw/config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "vantsw/ui/files/file_list.h"

namespace vantsw::config {
namespace {

std::string Format(const char* fmt, const std::string& name) {
  char buf[400];
  std::snprintf(buf, sizeof buf, fmt, name.c_str());
  return buf;
}

FileResult Fail(FileStatus status, std::string message, bool opened) {
  return FileResult{status, std::move(message), opened};
}

// Reads up to n bytes, riding over short reads; returns the count read.
std::size_t ReadFully(int fd, std::uint8_t* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

bool WriteFully(int fd, const std::uint8_t* buf, std::size_t n) {
  std::size_t put = 0;
  while (put < n) {
    const ssize_t w = ::write(fd, buf + put, n - put);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    put += static_cast<std::size_t>(w);
  }
  return true;
}

// Opens a regular file for reading; a directory, pipe or device of that
// name counts as a file that cannot be opened. Opened without blocking so
// that a pipe with no writer cannot hang the program.
int OpenRegularForRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ResolveFileName(const std::string& name) {
  // One rule for the whole program: the picker lists names by it, so a
  // name chosen there opens its own file also when another differs only
  // in case.
  return DiskFileName(name);
}

bool ConfigFileExists(const std::string& name) {
  const int fd = OpenRegularForRead(ResolveFileName(name));
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

FileResult ReadConfigFile(const std::string& name, ModuleConfig& cfg) {
  const int fd = OpenRegularForRead(ResolveFileName(name));
  if (fd < 0) return Fail(FileStatus::kOpenFailed, Format("Can't open file \"%s\" for read.", name), false);
  std::uint8_t bytes[kConfigFileBytes];
  const std::size_t got = ReadFully(fd, bytes, sizeof bytes);
  ::close(fd);
  if (got < 2) return Fail(FileStatus::kReadFailed, "Can't read disk file.", true);
  const unsigned version = bytes[0] | (bytes[1] << 8);
  if (version != kConfigFileVersion)
    return Fail(FileStatus::kIncompatible, "Setup file not compatible. Obtain recent software.", true);
  if (got < kConfigFileBytes) return Fail(FileStatus::kReadFailed, "Can't read disk file.", true);
  cfg = DeserializeConfig(bytes + 2);
  return FileResult{FileStatus::kOk, "", true};
}

FileResult WriteConfigFile(const std::string& name, const ModuleConfig& cfg) {
  const auto openFailed = [&] {
    return Fail(FileStatus::kOpenFailed, Format("Can't open file \"%s\" for write.", name), false);
  };
  std::string target = ResolveFileName(name);
  mode_t mode = NewFileMode();
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link points at, not the link.
      char real[PATH_MAX];
      if (!::realpath(target.c_str(), real)) return openFailed();
      target = real;
      if (::stat(target.c_str(), &st) != 0) return openFailed();
    }
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return openFailed();
    mode = st.st_mode & 07777;
  }

  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return openFailed();
  ::fchmod(fd, mode);

  std::uint8_t bytes[kConfigFileBytes];
  bytes[0] = kConfigFileVersion & 0xFF;
  bytes[1] = kConfigFileVersion >> 8;
  const ConfigImage image = SerializeConfig(cfg);
  std::copy(image.begin(), image.end(), bytes + 2);

  bool ok = WriteFully(fd, bytes, sizeof bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(FileStatus::kWriteFailed, "Can't write to disk file.", true);
  }
  return FileResult{FileStatus::kOk, "", true};
}

FileResult DeleteConfigFile(const std::string& name) {
  const std::string target = ResolveFileName(name);
  if (!ConfigFileExists(target)) return Fail(FileStatus::kNotFound, Format("Can't find file \"%s\"", name), false);
  if (::unlink(target.c_str()) != 0)
    return Fail(FileStatus::kDeleteFailed, Format("Can't delete file \"%s\"", name), true);
  return FileResult{FileStatus::kOk, "", true};
}

}  // namespace vantsw::config
