// A scripted Modbus TCP server on loopback for the master's tests: it reads
// each MBAP request and answers with what the script returns, then keeps
// the connection, closes it, resets it or streams bytes at it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modbus_wire.h"

class TcpPeer {
 public:
  enum class After { kKeep, kClose, kReset };
  struct Answer {
    mbwire::Bytes bytes;
    After after = After::kKeep;
    // Sent again and again after bytes, with no pause, until the client
    // closes the connection (a server that never falls quiet).
    mbwire::Bytes stream = {};
  };
  using Script = std::function<Answer(const mbwire::Bytes& request)>;

  // address: "127.0.0.1" or "::1". ok() is false when it cannot listen.
  explicit TcpPeer(const std::string& address = "127.0.0.1");
  ~TcpPeer();
  bool ok() const { return listen_fd_ >= 0; }
  int Port() const { return port_; }
  void SetScript(Script s);

  // The normal answer: registers hold their own number; writes are echoed.
  static Answer Normal(const mbwire::Bytes& request);

  std::atomic<int> connections{0};
  std::atomic<int> requests{0};
  std::atomic<int> closed{0};  // connections this end has closed
  std::atomic<long long> streamed{0};  // bytes of stream sent

 private:
  void Run();
  void Serve(int fd);
  bool Stream(int fd, const mbwire::Bytes& bytes);
  int listen_fd_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::mutex mu_;
  Script script_ = Normal;
  std::thread thread_;
};
