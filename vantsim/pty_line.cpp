#include "vantsim/pty_line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace vantsim {

PtyLine::~PtyLine() { Close(); }

bool PtyLine::Open(const std::string& link, std::string* error) {
  Close();
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    Close();
    return false;
  };
  char name[PATH_MAX] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return fail("openpty");
  device_ = name;
  // Raw both ways: no echo, no line-end translation, every byte as it is.
  termios tio{};
  if (tcgetattr(slave_, &tio) != 0) return fail("tcgetattr");
  cfmakeraw(&tio);
  if (tcsetattr(slave_, TCSANOW, &tio) != 0) return fail("tcsetattr");
  if (tcgetattr(master_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(master_, TCSANOW, &tio);
  }
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);

  if (!link.empty()) {
    // Only a stale link is replaced, never a file someone keeps there.
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      return fail(link + " exists and is not a symbolic link");
    }
    // Made beside the target name and renamed over it, so a stale link from
    // an earlier run is replaced in one step.
    const std::string temp = link + ".tmp" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(device_.c_str(), temp.c_str()) != 0) return fail("symlink " + temp);
    if (rename(temp.c_str(), link.c_str()) != 0) {
      const int saved = errno;
      unlink(temp.c_str());
      errno = saved;
      return fail("rename to " + link);
    }
    link_ = link;
  }
  return true;
}

void PtyLine::Close() {
  if (!link_.empty()) {
    // Only our own link: another simulator may have taken the name since.
    char target[PATH_MAX] = {};
    const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && device_ == std::string(target, static_cast<std::size_t>(n)))
      unlink(link_.c_str());
    link_.clear();
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = slave_ = -1;
  device_.clear();
}

}  // namespace vantsim
