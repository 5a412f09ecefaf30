/*
 * Kills a save helper with SIGKILL again and again, and sorts what it finds in the saved file each
 * time. RunKills first runs the helper once into three temporary folders: version A, version B,
 * and A again as the starting content of the work folder. It then checks that A and B are
 * readable, differ and are not empty. In each round a forked helper saves in a loop, writes a line
 * to a pipe once it is going, and is killed after a random pause. The file is then counted as
 * missing, empty, A, B or mixed. Files left over in the target's folder are counted at the end.
 */
#include "kill_runs.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace robustness {
namespace {

// mkdtemp fills in the X's; an empty path marks failure, and the destructor then does nothing.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/vant-kills.XXXXXX";
    if (::mkdtemp(name)) path = name;
  }
  ~Folder() {
    if (!path.empty()) (void)!std::system(("rm -rf '" + path + "'").c_str());
  }
};

// The file the helper saves, inside folder.
std::string Target(const std::string& kind, const std::string& folder) {
  if (kind == "config") return folder + "/SAVED.VTM";
  if (kind == "setup") return folder + "/VANTSW.SET";
  // The veldt file sits in a subfolder whose name contains a space and an ampersand, so the file
  // is not directly inside the folder.
  return folder + "/Velmora R&D/VELDT.conf";
}
// What the helper is given: the file, or for veldt the folder.
std::string Argument(const std::string& kind, const std::string& folder) {
  return kind == "veldt" ? folder : Target(kind, folder);
}

// Returns nullopt when the file cannot be opened, so a missing file is counted apart from an empty
// one.
std::optional<std::string> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

int RunOnce(const std::string& helper, const std::string& kind, const std::string& folder, const char* version) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string arg = Argument(kind, folder);
    ::execl(helper.c_str(), helper.c_str(), kind.c_str(), arg.c_str(), "once", version, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 127 means execl failed. A death by signal gives -1, so any nonzero value counts as a failed
  // setup save.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts every entry except . and .., and returns 0 when the folder cannot be opened.
int FilesIn(const std::string& folder) {
  int n = 0;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace

KillRunResult RunKills(const std::string& helper, const std::string& kind, int kills, std::uint64_t seed,
                       int max_delay_us) {
  KillRunResult result;
  Folder a, b, work;
  if (a.path.empty() || b.path.empty() || work.path.empty()) {
    result.setup_error = "no temporary folder";
    return result;
  }
  // The work folder starts with version A, so every kill, even the earliest, has an old version
  // that could survive.
  if (RunOnce(helper, kind, a.path, "A") != 0 || RunOnce(helper, kind, b.path, "B") != 0 ||
      RunOnce(helper, kind, work.path, "A") != 0) {
    result.setup_error = helper + " " + kind + " could not save";
    return result;
  }
  const auto version_a = ReadAll(Target(kind, a.path)), version_b = ReadAll(Target(kind, b.path));
  // If the versions were equal or A were empty, a whole file could not be told from an empty or
  // mixed one.
  if (!version_a || !version_b || *version_a == *version_b || version_a->empty()) {
    result.setup_error = "the two versions of " + kind + " are not told apart";
    return result;
  }
  const std::string target = Target(kind, work.path);
  // Counting in the target's own folder, for veldt the subfolder, catches temporary files the save
  // leaves beside the target.
  const std::string target_folder = target.substr(0, target.rfind('/'));
  const int files_before = FilesIn(target_folder);

  std::mt19937_64 random(seed);
  for (int k = 0; k < kills; ++k) {
    int ready[2];
    if (::pipe(ready) != 0) {
      result.setup_error = "pipe";
      return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(ready[1], 1);
      const std::string arg = Argument(kind, work.path);
      ::execl(helper.c_str(), helper.c_str(), kind.c_str(), arg.c_str(), "loop", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    char line[8];
    // read blocks until the helper writes its line. If the helper dies first, the pipe closes and
    // read returns 0, so started is false.
    const bool started = ::read(ready[0], line, sizeof line) > 0;  // "ready" (EOF if it died)
    ::close(ready[0]);
    // The pause is drawn from 0 to max_delay_us inclusive, from a seeded generator, so a run's
    // delays repeat.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (max_delay_us + 1)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any other exit means the loop stopped by itself, and the file's state would no longer show
    // the effect of a kill.
    if (!started || !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      result.setup_error = "the save loop did not run until killed";
      return result;
    }
    ++result.kills;
    const auto now = ReadAll(target);
    if (!now) ++result.missing;
    else if (now->empty()) ++result.empty;
    else if (*now == *version_a) ++result.old_or_new, ++result.version_a;
    else if (*now == *version_b) ++result.old_or_new, ++result.version_b;
    else ++result.mixed;
  }
  // A positive count means the killed saves left temporary files behind beside the target.
  result.leftover_temp_files = FilesIn(target_folder) - files_before;
  return result;
}

}  // namespace robustness
