// Two pseudo-terminals whose master sides are joined, as with a null-modem
// cable, so that two programs (our link and another implementation) can
// each open a device path.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "common/serial/pty.h"

class PtyCable {
 public:
  PtyCable() : a_(serial::Pty::Create()), b_(serial::Pty::Create()) {
    if (pipe(stop_) == 0) thread_ = std::thread([this] { Run(); });
  }
  ~PtyCable() {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(stop_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    close(stop_[0]);
    close(stop_[1]);
  }
  std::string A() const { return a_->SlavePath(); }
  std::string B() const { return b_->SlavePath(); }

 private:
  void Run() {
    for (;;) {
      pollfd p[3] = {{a_->master_fd(), POLLIN, 0}, {b_->master_fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(p, 3, -1) < 0) continue;
      if (p[2].revents) return;
      uint8_t buf[512];
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        const ssize_t n = read(p[i].fd, buf, sizeof buf);
        if (n > 0) [[maybe_unused]] ssize_t w = write(p[1 - i].fd, buf, static_cast<size_t>(n));
      }
    }
  }
  std::unique_ptr<serial::Pty> a_, b_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};
