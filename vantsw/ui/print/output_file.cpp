#include "vantsw/ui/print/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The permissions a file made by an ordinary open for writing would get.
mode_t NewFileMode() {
  // umask can only be read by setting it; the user interface is the only
  // thread that creates files, so putting it straight back is safe.
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

int WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 1;
}

}  // namespace

PrintOutputFile::~PrintOutputFile() { Abandon(); }

void PrintOutputFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

int PrintOutputFile::Open(const char* name) {
  Abandon();
  direct_ = false;
  target_.clear();
  if (!name || !*name) return 0;

  mode_t mode = 0;
  struct stat st {};
  if (stat(name, &st) == 0) {
    if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return 0;
    if (!S_ISREG(st.st_mode)) {
      // Non-blocking only while opening, so that a pipe nobody reads or
      // a port waiting for its carrier is refused instead of hanging.
      fd_ = open(name, O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) return 0;
      const int fl = fcntl(fd_, F_GETFL);
      if (fl >= 0) fcntl(fd_, F_SETFL, fl & ~O_NONBLOCK);
      direct_ = true;
      return 1;
    }
    // Replace the file a link points to, not the link; and refuse a file
    // the operator may not write, as opening it would.
    char resolved[PATH_MAX];
    if (!realpath(name, resolved) || access(resolved, W_OK) != 0) return 0;
    target_ = resolved;
    mode = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return 0;
    target_ = name;
    mode = NewFileMode();
  }

  temp_ = target_ + ".XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temp_.clear();
    return 0;
  }
  fchmod(fd_, mode);
  return 1;
}

int PrintOutputFile::WriteAndClose(const std::string& text) {
  if (fd_ < 0) return 0;
  int ok = WriteAll(fd_, text);
  if (direct_) {
    if (close(fd_) != 0) ok = 0;
    fd_ = -1;
    return ok;
  }
  if (ok && fsync(fd_) != 0) ok = 0;
  if (close(fd_) != 0) ok = 0;
  fd_ = -1;
  if (ok && rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    return 1;
  }
  Abandon();
  return 0;
}
