// A scripted far end on the master side of a pseudo-terminal: it splits
// what the link sends into frames (with the tests' own decoder) and answers
// each request frame with whatever the test's script returns.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../symax_wire.h"
#include "common/serial/pty.h"

class PtyPeer {
 public:
  using Clock = std::chrono::steady_clock;
  using Script = std::function<wire::Bytes(const wire::Received& request)>;

  // link: a symlink to make to the device (a name that outlives the peer).
  explicit PtyPeer(bool crc = false, const std::string& link = "");
  ~PtyPeer();

  const std::string& Path() const { return pty_->SlavePath(); }
  void SetScript(Script s);
  void SetCrc(bool crc);

  // Every byte received, with the time it came.
  struct Seen {
    Clock::time_point at;
    uint8_t byte;
  };
  std::vector<Seen> Log();
  std::vector<wire::Received> Frames();
  void Send(const wire::Bytes& bytes);

  // Script pieces.
  static wire::Bytes Ack(const wire::Received& r) { return {wire::DLE, r.seq}; }
  // A reply frame whose byte 1 is the request's transaction number.
  static wire::Bytes Reply(const wire::Received& r, wire::Bytes data, bool crc = false);

 private:
  void Run();

  std::unique_ptr<serial::Pty> pty_;
  std::thread thread_;
  bool stop_ = false;
  std::mutex mu_;
  Script script_;
  bool crc_;
  wire::Decoder decoder_;
  size_t answered_ = 0;
  std::vector<Seen> log_;
};
