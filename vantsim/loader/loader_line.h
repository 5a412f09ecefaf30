#pragma once
// The loader engine on a pseudo-terminal: a thread reads what the
// downloader writes to the slave side, hands it to the engine when the line
// runs at the engine's rate (otherwise the bytes are noise to the loader and
// dropped), and writes the replies back.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/serial/pty.h"
#include "vantsim/loader/loader_engine.h"
#include "vantsim/request_log.h"

namespace vantsim {

class LoaderLine {
 public:
  // Creates the pty (with symlink_path pointing at it, if given) and starts
  // the thread. Requests go to log; null keeps them in memory only.
  static std::unique_ptr<LoaderLine> Start(const LoaderConfig& config,
                                           std::string* error,
                                           const std::string& symlink_path = "",
                                           RequestLog* log = nullptr);
  ~LoaderLine();  // stops the thread and removes the pty

  // The path a downloader opens: the symlink if one was asked for, else
  // the pty's slave device.
  const std::string& Path() const { return path_; }
  const std::string& SlavePath() const { return slave_path_; }

  // Request lines so far (see LoaderEngine), in order.
  std::vector<std::string> Requests() const;
  // Snapshots of the engine's state.
  std::map<uint32_t, uint8_t> Flash() const;
  std::vector<std::string> Frames() const;
  int Baud() const;

  // Pulls the plug: both sides of the pty close, as when a USB adapter is
  // removed. Also what a Hangup fault does.
  void Hangup();
  bool HungUp() const { return hung_up_; }

  // Blocks until the line is hung up or Stop is called (for vantsim's main).
  void Wait();
  void Stop();

 private:
  LoaderLine(const LoaderConfig& config, RequestLog* log);
  void Run();

  std::unique_ptr<RequestLog> own_log_;
  RequestLog* log_;
  mutable std::mutex mutex_;  // guards engine_ and pty_
  LoaderEngine engine_;
  std::unique_ptr<serial::Pty> pty_;
  std::string path_, slave_path_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::atomic<bool> hung_up_{false};
  std::atomic<bool> finished_{false};  // the line thread has left Run
  bool instant_ = false;
  int64_t line_free_ = 0;  // when the reply bytes written so far have left
  // Bytes read and when their last bit is in, as the loader's UART gets
  // them (a pty delivers a whole write at once).
  struct Incoming {
    int64_t due;
    uint8_t byte;
    int rate;
  };
  std::deque<Incoming> inbox_;
  std::deque<std::pair<int64_t, char>> outbox_;  // reply bytes, due when their last bit is out
  int64_t rx_free_ = 0;
  std::thread thread_;
};

}  // namespace vantsim
