#pragma once
// The simulator's end of the "serial line": a pseudo-terminal whose other
// end (a /dev/pts device) is what the utility opens as its port.

#include <string>

namespace vantsim {

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Creates the pair in raw mode. link: when not empty, a symlink to the
  // device is made there (replacing an older link) and removed by Close.
  bool Open(const std::string& link, std::string* error);
  void Close();

  int MasterFd() const { return master_; }
  const std::string& DevicePath() const { return device_; }

 private:
  int master_ = -1;
  // Held open so that the line stays up while no client has the device
  // open; otherwise every read of the master would fail between clients.
  int slave_ = -1;
  std::string device_;
  std::string link_;
};

}  // namespace vantsim
