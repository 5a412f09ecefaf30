// Things registered with the terminal guard (a serial port's settings) are
// given back on every way out: a termination signal, a hang-up, exit().
// Each case runs in a child process that ends that way; the restore writes
// a byte to a pipe the parent reads.
#include "vantsw/ui/terminal_guard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

int g_pipe = -1;

void WriteMark(void* context) {
  const char mark = *static_cast<const char*>(context);
  (void)!write(g_pipe, &mark, 1);
}

TEST(TerminalGuardTest, RegisteredRestoresRunOnEveryWayOut) {
  const struct {
    const char* what;
    int signal;  // 0: exit(3)
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"exit()", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      g_pipe = fds[1];
      static const char kept = 'k', removed = 'r';
      RemoveExitRestore(AddExitRestore(WriteMark, const_cast<char*>(&removed)));
      if (AddExitRestore(WriteMark, const_cast<char*>(&kept)) < 0) _exit(100);
      if (c.signal) raise(c.signal);
      std::exit(3);
    }
    close(fds[1]);
    std::string marks;
    char b;
    while (read(fds[0], &b, 1) == 1) marks += b;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(marks, "k") << "run once; a removed restore never";
    if (c.signal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends the program with its own status";
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
  }
}

TEST(TerminalGuardTest, SlotsRunOutAndComeBack) {
  static char context = 'x';
  int ids[kExitRestoreSlots];
  for (int& id : ids) ASSERT_GE(id = AddExitRestore(WriteMark, &context), 0);
  EXPECT_EQ(AddExitRestore(WriteMark, &context), -1);
  for (int id : ids) RemoveExitRestore(id);
  const int again = AddExitRestore(WriteMark, &context);
  EXPECT_GE(again, 0);
  RemoveExitRestore(again);
  RemoveExitRestore(-1);
}

}  // namespace
