// The simulator as a master meets it: a device path, bytes over a
// pseudo-terminal, replies paced like a real line, and the request log.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "slave_harness.h"
#include "vantsim/simulator.h"

namespace vantsim::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Opens the pseudo-terminal as a master would and switches it to raw mode, so echo and line
// editing neither alter nor hold back the binary frames; -1 comes only from a failed open, since
// attribute errors are not checked.
int OpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Reads until want bytes came or timeout_ms passed.
Bytes ReadBytes(int fd, std::size_t want, int timeout_ms) {
  Bytes out;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (out.size() < want && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Each poll waits at most 20 ms, so the deadline is rechecked often; a timeout or poll error
    // just loops again.
    if (poll(&p, 1, 20) <= 0) continue;
    std::uint8_t buf[512];
    // Reading no more than the bytes still wanted leaves any later bytes in the terminal for the
    // next call; a short result means the deadline passed first.
    const ssize_t n = read(fd, buf, std::min(sizeof buf, want - out.size()));
    if (n > 0) out.insert(out.end(), buf, buf + n);
  }
  return out;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The name carries the process id, so parallel test processes get separate directories; the
// destructor removes the directory with everything in it.
struct TempDir {
  TempDir() : path(fs::temp_directory_path() / ("vantsim_test_" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

TEST(SimulatorPty, ServesOverTheDeviceAndLogsEachRequest) {
  TempDir dir;
  SimOptions options;
  options.pacing.fast = true;
  options.link = (dir.path / "vant.pty").string();
  options.log = (dir.path / "requests.log").string();
  {
    // The Simulator lives only inside this block, so it is destroyed before the request log is
    // read and the link's removal is checked below.
    Simulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.Open(&error)) << error;
    ASSERT_TRUE(fs::is_symlink(options.link));
    EXPECT_EQ(fs::read_symlink(options.link).string(), sim.DevicePath());
    ASSERT_TRUE(sim.Start());
    const int fd = OpenRaw(options.link);
    ASSERT_GE(fd, 0);
    // Garbage and half a frame first: the simulator must shrug them off.
    const Bytes request = MasterFrame(0x11, {}, {0x00, 0x01, 0x3F, 0xF6, 0x00, 0x00});
    // Four stray bytes, then the first seven bytes of the real request, a half frame that the full
    // request's DLE SOH must abandon.
    const Bytes noise = Concat({{0xFE, 0x10, 0x41, 0x00}, Bytes(request.begin(), request.begin() + 7)});
    ASSERT_EQ(write(fd, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
    ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    const Bytes reply = MasterFrame(0x11, {}, {0x86, 0x01, 0x3F, 0xF6, 0x99, 0x90});
    // The DC1 acknowledgement comes first, then the reply frame; the 2 counts the
    // acknowledgement's two bytes.
    EXPECT_EQ(ReadBytes(fd, 2 + reply.size(), 3000), Concat({kAckDC1, reply}));
    const Bytes ack = kAckDC1;
    // Acknowledging the reply with DC1 settles it, so the next request starts with no reply
    // outstanding.
    ASSERT_EQ(write(fd, ack.data(), ack.size()), 2);
    const Bytes write_req = MasterFrame(0x12, {}, {0x02, 0x02, 0x0E, 0x04, 0x00, 0x01, 0xFF, 0xFF});
    ASSERT_EQ(write(fd, write_req.data(), write_req.size()), static_cast<ssize_t>(write_req.size()));
    const Bytes write_reply = MasterFrame(0x12, {}, {0x80, 0x02});
    EXPECT_EQ(ReadBytes(fd, 2 + write_reply.size(), 3000), Concat({kAckDC2, write_reply}));
    close(fd);
    sim.Stop();
    // The write's address bytes 0x0E04 land in register 1795 (byte address halved, plus one),
    // holding the value 1 that was sent.
    EXPECT_EQ(sim.Image().Get(1795), 1);
  }
  // One log line per served request; the noise and the abandoned half frame leave none.
  EXPECT_EQ(Slurp(dir.path / "requests.log"), "READ 8188 1\nWRITE 1795 1\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(options.link)));  // removed on close
}

TEST(SimulatorPty, NeverReplacesAFileWithItsLink) {
  TempDir dir;
  const fs::path file = dir.path / "notes.txt";
  std::ofstream(file) << "keep me";
  SimOptions options;
  options.link = file.string();
  Simulator sim(options);
  std::string error;
  // A regular file at the link path makes Open fail with this text and leaves the file's contents
  // untouched.
  EXPECT_FALSE(sim.Open(&error));
  EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
  EXPECT_EQ(Slurp(file), "keep me");
}

TEST(SimulatorPty, RepliesArePacedAtTheBaudRate) {
  SimOptions options;
  options.pacing.baud = 9600;  // 11 bits a character: about 1.15 ms a byte
  Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  ASSERT_TRUE(sim.Start());
  // With no link set, the test opens the device path itself.
  const int fd = OpenRaw(sim.DevicePath());
  ASSERT_GE(fd, 0);
  const Bytes request = MasterFrame(0x11, {}, {0x00, 0x01, 0x08, 0x00, 0x00, 63});  // 64 registers
  const auto start = Clock::now();
  ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  const std::size_t expected = 2 + 2 + 1 + 2 + 4 + 128 + 3;  // ack, frame, values, end and check
  const Bytes got = ReadBytes(fd, expected, 5000);
  // The elapsed time spans the write and the whole reply, so it includes the pacing of every reply
  // byte.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  close(fd);
  sim.Stop();
  ASSERT_EQ(got.size(), expected);
  // 142 bytes at 11 bits each and 9600 baud is 142*11*1000/9600 = 162 ms in integer arithmetic; 5
  // ms of slack gives a floor of 157 ms.
  EXPECT_GE(ms, static_cast<long>(expected * 11 * 1000 / 9600) - 5);
  EXPECT_LT(ms, 2000);
}

TEST(SimulatorProgram, HelpAndDevicePathOnStandardOutput) {
  // VANT_BINARY_DIR comes from the build; the test is skipped when the program is absent.
  const fs::path exe = fs::path(VANT_BINARY_DIR) / "bin" / "vantsim";
  if (!fs::exists(exe)) GTEST_SKIP() << "vantsim not built";
  EXPECT_EQ(std::system((exe.string() + " --help > /dev/null").c_str()), 0);
  // An unknown check name must give a nonzero exit status; its error output is discarded.
  EXPECT_NE(std::system((exe.string() + " --check xyz 2> /dev/null").c_str()), 0);
  // Started for real: the first line is the device, which answers.
  FILE* p = popen((exe.string() + " --fast & echo $! ; wait").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char pid_line[32] = {}, device[256] = {};
  // The process id line is read first, then the program's first output line, the device path.
  ASSERT_NE(fgets(pid_line, sizeof pid_line, p), nullptr);
  ASSERT_NE(fgets(device, sizeof device, p), nullptr);
  std::string dev(device);
  // fgets keeps the trailing newline, which would otherwise become part of the path.
  dev.erase(dev.find_last_not_of('\n') + 1);
  const int fd = OpenRaw(dev);
  EXPECT_GE(fd, 0);
  const Bytes request = MasterFrame(0x11, {}, {0x00, 0x01, 0x08, 0x00, 0x00, 0x00});
  EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Only the two acknowledgement bytes are awaited; the reply after them is left unread.
  EXPECT_EQ(ReadBytes(fd, 2, 3000), kAckDC1);
  close(fd);
  // SIGTERM ends the program, so the shell's wait returns and pclose can collect its status.
  kill(std::atoi(pid_line), SIGTERM);
  EXPECT_EQ(pclose(p), 0);
}

}  // namespace
}  // namespace vantsim::testing
