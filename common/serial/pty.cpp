#include "common/serial/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace serial {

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
    ::unlink(symlink_path.c_str());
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
  if (!symlink_.empty()) ::unlink(symlink_.c_str());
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
