#include "common/serial/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace serial {
namespace {

bool PointsAt(const std::string& link, const std::string& target) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n >= 0 && std::string(buf, static_cast<size_t>(n)) == target;
}

}  // namespace

std::unique_ptr<Pty> Pty::Create(std::string* error, const std::string& symlink_path) {
  std::unique_ptr<Pty> pty(new Pty);
  char name[PATH_MAX] = {};
  struct termios raw {};
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  if (openpty(&pty->master_fd_, &pty->slave_fd_, name, &raw, nullptr) != 0) {
    if (error) *error = std::string("Cannot create a pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  fcntl(pty->master_fd_, F_SETFD, FD_CLOEXEC);
  fcntl(pty->slave_fd_, F_SETFD, FD_CLOEXEC);
  // Both ends raw: otherwise the pty echoes and turns CR into LF.
  tcsetattr(pty->master_fd_, TCSANOW, &raw);
  tcsetattr(pty->slave_fd_, TCSANOW, &raw);
  pty->slave_path_ = name;
  if (!symlink_path.empty()) {
    // Only an old link is replaced: a mistyped path must never cost a file.
    struct stat st {};
    if (::lstat(symlink_path.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        if (error) *error = "Cannot make the link " + symlink_path + ": a file of that name exists";
        return nullptr;
      }
      ::unlink(symlink_path.c_str());
    }
    if (::symlink(name, symlink_path.c_str()) != 0) {
      if (error)
        *error = "Cannot make the link " + symlink_path + ": " + std::strerror(errno);
      return nullptr;
    }
    pty->symlink_ = symlink_path;
  }
  return pty;
}

Pty::~Pty() {
  // Leave the name alone when something else has taken it meanwhile (a
  // second simulator with the same link, or a file).
  if (!symlink_.empty() && PointsAt(symlink_, slave_path_)) ::unlink(symlink_.c_str());
  if (slave_fd_ >= 0) ::close(slave_fd_);
  if (master_fd_ >= 0) ::close(master_fd_);
}

std::unique_ptr<SerialPort> Pty::OpenMaster(std::string* error) const {
  int fd = fcntl(master_fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("Cannot duplicate the pty master: ") + std::strerror(errno);
    return nullptr;
  }
  return SerialPort::Adopt(fd, "pty master of " + slave_path_, error);
}

}  // namespace serial
