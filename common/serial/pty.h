// A pseudo-terminal pair that stands in for a serial line: the far end (a
// simulated module, a test) works on the master side, and our programs open
// the slave path like any serial device.
#pragma once

#include <memory>
#include <string>

#include "common/serial/serial_port.h"

namespace serial {

class Pty {
 public:
  // Opens a pair with both ends in raw mode. symlink_path, when not empty,
  // is made (replacing an old link) to point at the slave device and is
  // removed again by the destructor. Null on failure, with error filled.
  static std::unique_ptr<Pty> Create(std::string* error = nullptr,
                                     const std::string& symlink_path = "");
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The device path our serial layer opens, e.g. /dev/pts/3.
  const std::string& SlavePath() const { return slave_path_; }
  // The symlink if one was asked for, else the slave path.
  const std::string& Path() const { return symlink_.empty() ? slave_path_ : symlink_; }

  int master_fd() const { return master_fd_; }

  // The master side as a SerialPort (a duplicate of the descriptor), so the
  // far end gets the same time-outs and line-rate pacing. Null on failure.
  std::unique_ptr<SerialPort> OpenMaster(std::string* error = nullptr) const;

 private:
  Pty() = default;
  int master_fd_ = -1;
  // Held open so that the master never sees a hang-up while our programs
  // close and reopen the slave between connections.
  int slave_fd_ = -1;
  std::string slave_path_;
  std::string symlink_;
};

}  // namespace serial
