// A program killed while a link is open gives the serial line back the
// settings it had before the link opened it, as LinkClose does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "common/serial/pty.h"
#include "vantsw/comm/link.h"

namespace {

termios SlaveSettings(const std::string& path) {
  termios t{};
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    tcgetattr(fd, &t);
    close(fd);
  }
  return t;
}

TEST(PortGuardDeathTest, SigtermAndSighupGiveTheLineBack) {
  // The child must open the same pseudo-terminal: fork, no re-run.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    auto pty = serial::Pty::Create();
    ASSERT_NE(pty, nullptr);
    const termios before = SlaveSettings(pty->SlavePath());
    ASSERT_NE(cfgetospeed(&before), static_cast<speed_t>(B19200));
    EXPECT_EXIT(
        {
          LinkHandle* h = LinkOpenModbusRtu(pty->SlavePath(), 1);
          if (!h || !LinkSetParameters(h, 19200, 0, 1, 10, 8)) _exit(2);
          std::raise(sig);
          _exit(3);
        },
        ::testing::KilledBySignal(sig), "");
    const termios after = SlaveSettings(pty->SlavePath());
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

}  // namespace
