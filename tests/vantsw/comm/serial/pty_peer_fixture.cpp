/*
 * Runs the far end on a thread of its own. Run polls the master side in 10 ms steps and, under the
 * mutex, logs each byte with its arrival time and feeds it to the decoder. For each newly
 * completed frame it calls the script, and it writes the collected answers only after the lock is
 * released. Log, Frames, SetScript and SetCrc take the same mutex, so tests get consistent copies
 * while the thread runs.
 */
#include "pty_peer.h"

#include <poll.h>
#include <unistd.h>

#include <stdexcept>

PtyPeer::PtyPeer(bool crc, const std::string& link) : crc_(crc), decoder_(crc) {
  std::string error;
  pty_ = serial::Pty::Create(&error, link);
  // Construction throws with the pseudo-terminal's own error text, so a fixture that cannot get a
  // device fails at once.
  if (!pty_) throw std::runtime_error(error);
  thread_ = std::thread(&PtyPeer::Run, this);
}

PtyPeer::~PtyPeer() {
  {
    std::lock_guard<std::mutex> g(mu_);
    stop_ = true;
  }
  thread_.join();
}

void PtyPeer::SetScript(Script s) {
  std::lock_guard<std::mutex> g(mu_);
  script_ = std::move(s);
}

void PtyPeer::SetCrc(bool crc) {
  std::lock_guard<std::mutex> g(mu_);
  crc_ = crc;
  // A fresh decoder with answered_ set back to 0 drops every frame decoded so far, so Frames()
  // starts empty after a mode change.
  decoder_ = wire::Decoder(crc);
  answered_ = 0;
}

std::vector<PtyPeer::Seen> PtyPeer::Log() {
  std::lock_guard<std::mutex> g(mu_);
  return log_;
}

std::vector<wire::Received> PtyPeer::Frames() {
  std::lock_guard<std::mutex> g(mu_);
  return decoder_.frames;
}

void PtyPeer::Send(const wire::Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(pty_->master_fd(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

wire::Bytes PtyPeer::Reply(const wire::Received& r, wire::Bytes data, bool crc) {
  // The transaction byte is copied only when both frames have a byte 1; otherwise data goes out
  // unchanged.
  if (data.size() > 1 && r.data.size() > 1) data[1] = r.data[1];
  return wire::Frame(wire::DC1, "", data, crc);
}

void PtyPeer::Run() {
  uint8_t buf[256];
  for (;;) {
    {
      std::lock_guard<std::mutex> g(mu_);
      if (stop_) return;
    }
    pollfd p{pty_->master_fd(), POLLIN, 0};
    // The 10 ms poll limit also bounds how long the destructor waits after setting stop_.
    if (poll(&p, 1, 10) <= 0) continue;
    ssize_t n = ::read(pty_->master_fd(), buf, sizeof buf);
    if (n <= 0) continue;
    wire::Bytes out;
    {
      std::lock_guard<std::mutex> g(mu_);
      auto now = Clock::now();
      for (ssize_t i = 0; i < n; ++i) {
        log_.push_back({now, buf[i]});
        decoder_.Feed(buf[i]);
      }
      while (answered_ < decoder_.frames.size()) {
        const wire::Received& r = decoder_.frames[answered_++];
        // The script runs with mu_ held, so a script must not call Log, Frames, SetScript or
        // SetCrc (std::mutex is not recursive). Send takes no lock, which lets scripts push part
        // of an answer and sleep.
        if (script_) {
          wire::Bytes b = script_(r);
          out.insert(out.end(), b.begin(), b.end());
        }
      }
    }
    Send(out);
  }
}
