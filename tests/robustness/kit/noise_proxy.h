// A noisy line between a master and a simulated module: a pseudo-terminal
// the master opens, and the module's own device at the far side. Bytes are
// passed on as they arrive, each one in either direction damaged at a set
// rate: a bit flipped, the byte dropped, or the byte sent twice. The noise
// comes from a seeded generator per direction and is drawn byte by byte, so
// the same traffic meets the same noise on every run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "common/serial/pty.h"

namespace robustness {

struct NoiseCounters {
  std::uint64_t bytes = 0;  // bytes offered to the line, both directions
  std::uint64_t flipped = 0, dropped = 0, doubled = 0;
  std::uint64_t Damaged() const { return flipped + dropped + doubled; }
};

class NoiseProxy {
 public:
  // far_device: the module's device (opened like a serial port). rate: the
  // chance of damage per byte, 0 for a clean line. Null on failure, with
  // error filled.
  static std::unique_ptr<NoiseProxy> Create(const std::string& far_device, double rate, std::uint64_t seed,
                                            std::string* error);
  ~NoiseProxy();
  NoiseProxy(const NoiseProxy&) = delete;
  NoiseProxy& operator=(const NoiseProxy&) = delete;

  // The device the master opens.
  const std::string& Path() const { return near_->SlavePath(); }
  // A snapshot; exact once the line has been quiet.
  NoiseCounters Counters() const;

 private:
  struct Direction {
    std::mt19937_64 random;
    std::string pending;  // damaged bytes not yet written
  };
  NoiseProxy() = default;
  void Run();
  void Mangle(Direction& d, const unsigned char* in, std::size_t n);
  bool Flush(int fd, Direction& d);

  std::unique_ptr<serial::Pty> near_;
  int far_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  double rate_ = 0;
  Direction to_far_, to_near_;
  std::atomic<std::uint64_t> bytes_{0}, flipped_{0}, dropped_{0}, doubled_{0};
  std::thread thread_;
};

}  // namespace robustness
