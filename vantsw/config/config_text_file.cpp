/*
 * Runs the command-line export and import between a configuration file and its text form. Export
 * reads the file with ReadConfigFile, turns it into text and writes it through a temporary file
 * and a rename, or onto standard output. Import reads the whole text from a file or standard input
 * up to a size limit, parses it with ConfigFromText and only then calls WriteConfigFile. Each
 * failing step stops the chain and leaves a message in *error.
 */
#include "vantsw/config/config_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vantsw/config/config_file.h"
#include "vantsw/config/config_text.h"

namespace vantsw::config {
namespace {

// A configuration's text is some 50 kB at most; anything far larger is not
// one, and reading it whole would only waste memory.
constexpr std::size_t kMaxTextBytes = 4u << 20;

// Loops over partial writes and retries on EINTR; a write of zero bytes counts as failure so the
// loop cannot spin.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    put += static_cast<std::size_t>(w);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  std::string temp = path + ".XXXXXX";
  // The temporary file lies in the target's directory, so the rename replaces the target in one
  // step and a reader sees either the old or the whole new file.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = "Can't open file \"" + path + "\" for write: " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file as 0600; umask can only be read by setting it, so it is set and
  // restored, and the file gets the mode an ordinary create would give.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // The descriptor is closed even after a failed write, and a failing close also fails the export.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    *error = "Can't write to file \"" + path + "\": " + std::strerror(errno);
    ::unlink(temp.c_str());
  }
  return ok;
}

bool ReadText(const std::string& path, std::string* text, std::string* error) {
  const bool stdinput = path == "-";
  // For - the standard input descriptor is read and left open.
  const int fd = stdinput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "Can't open file \"" + path + "\" for read: " + std::strerror(errno);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *error = "Can't read file \"" + path + "\": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (r == 0) break;
    text->append(buf, static_cast<std::size_t>(r));
    if (text->size() > kMaxTextBytes) {
      *error = "\"" + path + "\" is too large for a configuration text";
      ok = false;
      break;
    }
  }
  if (!stdinput) ::close(fd);
  return ok;
}

}  // namespace

bool ExportConfigText(const std::string& vtm, const std::string& out, std::string* error) {
  ModuleConfig cfg;
  const FileResult read = ReadConfigFile(vtm, cfg);
  if (read.status != FileStatus::kOk) {
    *error = vtm + ": " + read.message;
    return false;
  }
  const std::string text = ConfigToText(cfg);
  if (!out.empty()) return WriteFileAtomically(out, text, error);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    *error = std::string("Can't write to standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool ImportConfigText(const std::string& text, const std::string& vtm, std::string* error) {
  std::string bytes;
  if (!ReadText(text, &bytes, error)) return false;
  ModuleConfig cfg;
  if (!ConfigFromText(bytes, &cfg, error)) {
    *error = text + ": " + *error;
    return false;
  }
  const FileResult written = WriteConfigFile(vtm, cfg);
  if (written.status != FileStatus::kOk) {
    *error = written.message;
    return false;
  }
  return true;
}

}  // namespace vantsw::config
