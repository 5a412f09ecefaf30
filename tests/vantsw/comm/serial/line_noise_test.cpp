// Register reads through a noisy line: a proxy of ours between the link's
// pseudo-terminal and the simulated module flips bits, drops and duplicates
// bytes at a set byte error rate. In CRC mode no read may deliver a wrong
// value, and every failure must come back with its text; in BCC mode the
// rate of wrong values that get through is measured (a property of the
// 8-bit checksum, written up in docs/serial-link.md).
//
// VANT_NOISE_TRANSFERS sets the number of reads per mode (default 100, a
// few seconds; the figures in the docs come from 10000), VANT_NOISE_RATE
// the byte error rate (default 1e-3).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/serial/pty.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/link/link_state.h"

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

double EnvRate() {
  const char* v = std::getenv("VANT_NOISE_RATE");
  return v && std::atof(v) > 0 ? std::atof(v) : 1e-3;
}

// Copies bytes both ways between two descriptors, spoiling each with
// probability `rate`: a flipped bit, a dropped byte or a doubled byte, in
// equal shares.
class NoiseProxy {
 public:
  NoiseProxy(int a, int b, double rate) : a_(a), b_(b), rate_(rate) {
    thread_ = std::thread([this] { Run(); });
  }
  ~NoiseProxy() {
    stop_ = true;
    thread_.join();
  }
  void SetRate(double rate) { rate_ = rate; }
  // The module falls silent (nothing of its reaches the link) until Speak.
  void Mute() { mute_ = true; }
  void Speak() { mute_ = false; }
  // Bytes that no module sent, towards the link.
  void Garbage(const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t w = write(a_, bytes.data() + done, bytes.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }
  long Spoiled() const { return spoiled_; }
  long Bytes() const { return bytes_; }

 private:
  void Run() {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    pollfd fds[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        uint8_t in[256];
        ssize_t n = read(fds[i].fd, in, sizeof in);
        if (n <= 0) continue;
        if (i == 1 && mute_) continue;
        std::vector<uint8_t> out;
        for (ssize_t k = 0; k < n; ++k) {
          ++bytes_;
          if (unit(rng) >= rate_) {
            out.push_back(in[k]);
            continue;
          }
          ++spoiled_;
          switch (rng() % 3) {
            case 0: out.push_back(static_cast<uint8_t>(in[k] ^ (1u << (rng() % 8)))); break;
            case 1: break;  // dropped
            default: out.insert(out.end(), {in[k], in[k]}); break;
          }
        }
        for (size_t done = 0; done < out.size();) {
          ssize_t w = write(fds[1 - i].fd, out.data() + done, out.size() - done);
          if (w <= 0) break;
          done += static_cast<size_t>(w);
        }
      }
    }
  }

  int a_, b_;
  std::atomic<double> rate_;
  std::atomic<bool> stop_{false}, mute_{false};
  std::atomic<long> spoiled_{0}, bytes_{0};
  std::thread thread_;
};

int OpenRaw(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

uint16_t Expected(int reg) { return static_cast<uint16_t>(reg * 2654435761u >> 7); }

struct Figures {
  int correct = 0, wrong = 0, failed = 0, failed_without_text = 0;
};

Figures ReadThroughNoise(bool crc, int transfers, double rate) {
  ResetLinkState();
  vantsim::SimOptions options;
  options.check = crc ? vantsim::symax::CheckMode::Crc : vantsim::symax::CheckMode::Bcc;
  options.pacing.fast = true;
  vantsim::Simulator sim(options);
  std::string error;
  EXPECT_TRUE(sim.Open(&error)) << error;
  for (int reg = 1; reg <= 200; ++reg) sim.Image().Set(reg, Expected(reg));
  EXPECT_TRUE(sim.Start());

  auto pty = serial::Pty::Create(&error);
  EXPECT_NE(pty, nullptr) << error;
  const int module_fd = OpenRaw(sim.DevicePath());
  EXPECT_GE(module_fd, 0);
  Figures f;
  {
    NoiseProxy proxy(pty->master_fd(), module_fd, rate);
    LinkHandle* link = LinkOpenSyMax(pty->Path(), 0, LinkRoute{});
    EXPECT_NE(link, nullptr) << LinkOpenLastError();
    if (link) {
      LinkSetParameters(link, 19200, 1, 1, 30, 8);
      LinkSetOptions(link, crc ? 1 : 0, 0);
      std::mt19937 rng(crc ? 1 : 2);
      for (int t = 0; t < transfers; ++t) {
        const int count = 1 + static_cast<int>(rng() % 32);
        const int first = 1 + static_cast<int>(rng() % (200 - count));
        std::vector<uint16_t> v(static_cast<size_t>(count), 0);
        if (LinkReadRegisters(link, first, count, v.data()) != count) {
          ++f.failed;
          if (!LinkLastError(link) || !*LinkLastError(link)) ++f.failed_without_text;
          continue;
        }
        bool right = true;
        for (int i = 0; i < count; ++i) right = right && v[static_cast<size_t>(i)] == Expected(first + i);
        ++(right ? f.correct : f.wrong);
      }
      // With the line clean again the link works at once.
      proxy.SetRate(0);
      uint16_t one = 0;
      EXPECT_EQ(LinkReadRegisters(link, 7, 1, &one), 1) << LinkLastError(link);
      EXPECT_EQ(one, Expected(7));
      LinkClose(link);
    }
    std::printf("%s: %d reads at byte error rate %g: %d correct, %d wrong, %d failed "
                "(%ld of %ld bytes spoiled)\n",
                crc ? "CRC" : "BCC", transfers, rate, f.correct, f.wrong, f.failed,
                proxy.Spoiled(), proxy.Bytes());
  }
  close(module_fd);
  sim.Stop();
  return f;
}

long RssKb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A long run: VANT_LONG_READS register reads (skipped unless set; the
// figures in the docs come from 100000) with a fault every
// VANT_LONG_FAULT_EVERY requests (default 1000), in turn silence, garbage
// and a burst of spoiled bytes. Every fault ends with its text, the next
// read works, the buffer pool is whole after every read ("Buffer shortage"
// never comes up) and the resident memory is printed at the start and the
// end.
TEST(LineNoise, LongRunWithFaults) {
  const int reads = EnvInt("VANT_LONG_READS", 0);
  if (reads == 0) GTEST_SKIP() << "set VANT_LONG_READS to run";
  const int every = EnvInt("VANT_LONG_FAULT_EVERY", 1000);
  ResetLinkState();
  vantsim::SimOptions options;
  options.pacing.fast = true;
  vantsim::Simulator sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  for (int reg = 1; reg <= 200; ++reg) sim.Image().Set(reg, Expected(reg));
  ASSERT_TRUE(sim.Start());
  auto pty = serial::Pty::Create(&error);
  ASSERT_NE(pty, nullptr) << error;
  const int module_fd = OpenRaw(sim.DevicePath());
  ASSERT_GE(module_fd, 0);
  {
    NoiseProxy proxy(pty->master_fd(), module_fd, 0);
    LinkHandle* link = LinkOpenSyMax(pty->Path(), 0, LinkRoute{});
    ASSERT_NE(link, nullptr) << LinkOpenLastError();
    // The line's rate only sets the pace here; the fastest the port
    // layer takes keeps a long run short.
    LinkSetParameters(link, 115200, 1, 1, 30, 8);
    std::mt19937 rng(5);
    int pool = -1, faults = 0, fault_failures = 0, other_failures = 0, wrong = 0;
    long rss_start = 0;
    for (int t = 1; t <= reads; ++t) {
      const bool fault = t % every == 0;
      if (fault) {
        switch (faults++ % 3) {
          case 0: proxy.Mute(); break;
          case 1: {
            std::vector<uint8_t> junk(64);
            for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
            proxy.Garbage(junk);
            proxy.Mute();
            break;
          }
          default: proxy.SetRate(0.3); break;
        }
      }
      const int count = 1 + static_cast<int>(rng() % 32);
      const int first = 1 + static_cast<int>(rng() % (200 - count));
      std::vector<uint16_t> v(static_cast<size_t>(count), 0);
      const int got = LinkReadRegisters(link, first, count, v.data());
      const std::string text = got == count ? "" : LinkLastError(link);
      EXPECT_EQ(text.find("Buffer shortage"), std::string::npos) << "read " << t;
      if (fault) {
        proxy.Speak();
        proxy.SetRate(0);
        if (got != count) {
          ++fault_failures;
          EXPECT_FALSE(text.empty()) << "read " << t;
        }
      } else if (got != count) {
        ++other_failures;
        ADD_FAILURE() << "read " << t << " after a fault failed: " << text;
      } else {
        for (int i = 0; i < count; ++i)
          if (v[static_cast<size_t>(i)] != Expected(first + i)) ++wrong;
      }
      // Every buffer is in the pool or held by the link for a frame in
      // progress (a spoiled frame start holds one until the line settles).
      int held = 0;
      {
        std::lock_guard<std::mutex> g(link->lock);
        held = (link->rx_msg ? 1 : 0) + (link->tx_msg ? 1 : 0);
      }
      if (pool < 0) pool = PoolSize() + held;
      ASSERT_EQ(PoolSize() + held, pool) << "read " << t;
      if (t == std::min(reads, 1000)) rss_start = RssKb();
    }
    EXPECT_EQ(wrong, 0);
    std::printf("long run: %d reads, %d faults (%d of them failed the read), %d other failures, "
                "resident %ld kB after the first 1000 reads, %ld kB at the end\n",
                reads, faults, fault_failures, other_failures, rss_start, RssKb());
    LinkClose(link);
  }
  close(module_fd);
  sim.Stop();
}

TEST(LineNoise, CrcModeNeverDeliversAWrongValue) {
  Figures f = ReadThroughNoise(true, EnvInt("VANT_NOISE_TRANSFERS", 100), EnvRate());
  EXPECT_EQ(f.wrong, 0);
  EXPECT_EQ(f.failed_without_text, 0);
  EXPECT_GT(f.correct, 0);
}

TEST(LineNoise, BccModeIsMeasured) {
  Figures f = ReadThroughNoise(false, EnvInt("VANT_NOISE_TRANSFERS", 100), EnvRate());
  EXPECT_EQ(f.failed_without_text, 0);
  EXPECT_GT(f.correct, 0);
}

}  // namespace
