#pragma once
// The simulator's account of what the master asked for, one line per
// request, so that tests and users can see exactly what went over the line:
//
//   READ 1025 64            holding registers 1025..1088 were read
//   WRITE 1795 3            three holding registers were written
//   READIN 1 10             input registers read through the tunnel
//   READ 1025 1 via 105,5*,12   the request came over a route (* = bit 7)
//   WRITE 1282 1 ERROR 9    refused, with the Sy/Max error code replied
//
// Link events (damaged frames, busy, give-ups) are written only in verbose
// mode, as lines beginning with "# ", so request lines stay easy to compare.

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vantsim {

class RequestLog {
 public:
  // file may be null (nothing written). keep: also keep the lines in
  // memory for Lines(); meant for tests, a long run would grow without end.
  explicit RequestLog(std::FILE* file = nullptr, bool verbose = false,
                      bool keep = false);

  void Request(const std::string& line);
  void Event(const std::string& text);  // verbose only

  std::vector<std::string> Lines() const;
  void Clear();

 private:
  void Put(const std::string& line);
  std::FILE* file_;
  bool verbose_;
  bool keep_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace vantsim
