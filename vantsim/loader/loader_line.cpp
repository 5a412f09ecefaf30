#include "vantsim/loader/loader_line.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace vantsim {

namespace {

int64_t Clock() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The rate the downloader set on its side; a pty shares one set of line
// settings between its two ends.
int LineBaud(int master_fd) {
  struct termios tio;
  if (tcgetattr(master_fd, &tio) != 0) return 0;
  switch (cfgetospeed(&tio)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

}  // namespace

LoaderLine::LoaderLine(const LoaderConfig& config, RequestLog* log)
    : own_log_(log ? nullptr : std::make_unique<RequestLog>(nullptr, false, true)),
      log_(log ? log : own_log_.get()),
      engine_(config, *log_),
      instant_(config.instant) {}

std::unique_ptr<LoaderLine> LoaderLine::Start(const LoaderConfig& config,
                                              std::string* error,
                                              const std::string& symlink_path,
                                              RequestLog* log) {
  std::unique_ptr<LoaderLine> line(new LoaderLine(config, log));
  line->pty_ = serial::Pty::Create(error, symlink_path);
  if (!line->pty_) return nullptr;
  line->path_ = line->pty_->Path();
  line->slave_path_ = line->pty_->SlavePath();
  if (pipe(line->wake_) != 0) {
    if (error) *error = "cannot create a pipe";
    return nullptr;
  }
  line->thread_ = std::thread([p = line.get()] { p->Run(); });
  return line;
}

LoaderLine::~LoaderLine() {
  Stop();
  if (thread_.joinable()) thread_.join();
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

void LoaderLine::Stop() {
  stop_ = true;
  if (wake_[1] >= 0) {
    char c = 's';
    (void)!write(wake_[1], &c, 1);
  }
}

void LoaderLine::Wait() {
  if (thread_.joinable()) thread_.join();
}

void LoaderLine::Hangup() {
  char c = 'h';
  (void)!write(wake_[1], &c, 1);
  // The line thread owns the descriptors; wait until it has let them go.
  while (!hung_up_ && !finished_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoaderLine::Run() {
  struct Finish {
    std::atomic<bool>& flag;
    ~Finish() { flag = true; }
  } finish{finished_};
  const int master = pty_->master_fd();
  auto hang_up = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    // Marked first: the downloader sees the line go the moment the pty
    // closes, and whoever asks after that must hear it has hung up.
    hung_up_ = true;
    pty_.reset();
  };
  // Replies leave at the line's rate, as a real loader's UART sends them:
  // a byte is taken from the engine when its line time begins and reaches
  // the far end when its last bit is out.
  while (!stop_) {
    int64_t timeout_us = 200000;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      int64_t deadline = engine_.NextDeadline();
      auto wake_by = [&](int64_t t) { deadline = deadline >= 0 ? std::min(deadline, t) : t; };
      if (engine_.HasOutput()) wake_by(std::max<int64_t>(Clock(), line_free_));
      if (!outbox_.empty()) wake_by(outbox_.front().first);
      if (!inbox_.empty())
        deadline = deadline >= 0 ? std::min(deadline, inbox_.front().due) : inbox_.front().due;
      if (deadline >= 0) timeout_us = std::max<int64_t>(0, deadline - Clock());
    }
    struct pollfd fds[2] = {{master, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const timespec ts{static_cast<time_t>(timeout_us / 1000000),
                      static_cast<long>(timeout_us % 1000000) * 1000};
    int r = ppoll(fds, 2, &ts, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      char c;
      if (read(wake_[0], &c, 1) == 1 && c == 'h') {
        hang_up();
        return;
      }
      continue;  // stop requested
    }
    std::string reply;
    bool hangup = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (fds[0].revents & POLLIN) {
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        const int rate = LineBaud(master);
        const int64_t byte_us = instant_ || rate <= 0 ? 0 : (10 * 1000000 + rate - 1) / rate;
        for (ssize_t i = 0; i < n; ++i) {
          rx_free_ = std::max(rx_free_, Clock()) + byte_us;
          inbox_.push_back({rx_free_, buf[i], rate});
        }
      }
      while (!inbox_.empty() && inbox_.front().due <= Clock()) {
        const Incoming in = inbox_.front();
        inbox_.pop_front();
        if (in.rate == engine_.Baud()) {
          engine_.Receive(in.byte, in.due);
        } else {
          log_->Event("byte at " + std::to_string(in.rate) + " baud ignored");
        }
      }
      engine_.OnTimer(Clock());
      const int64_t now = Clock();

      int rate = LineBaud(master);
      if (rate <= 0) rate = engine_.Baud();
      // 8N1, as the loader speaks.
      const int64_t byte_us = instant_ ? 0 : (10 * 1000000 + rate - 1) / rate;
      // Back to back, as a UART sends: a late wake-up delays no later byte.
      if (line_free_ < now - byte_us) line_free_ = now;
      int b;
      for (int taken = 0; taken < 256 && line_free_ <= now && (b = engine_.NextByte(line_free_)) >= 0;
           ++taken) {
        line_free_ += byte_us;
        outbox_.emplace_back(line_free_, static_cast<char>(b));
      }
      while (!outbox_.empty() && outbox_.front().first <= now) {
        reply.push_back(outbox_.front().second);
        outbox_.pop_front();
      }
      hangup = engine_.HungUp();
    }
    if (hangup) {
      hang_up();
      return;
    }
    size_t done = 0;
    while (done < reply.size()) {
      ssize_t w = write(master, reply.data() + done, reply.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }
}

std::vector<std::string> LoaderLine::Requests() const { return log_->Lines(); }

std::map<uint32_t, uint8_t> LoaderLine::Flash() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_.Flash();
}

std::vector<std::string> LoaderLine::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_.Frames();
}

int LoaderLine::Baud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_.Baud();
}

}  // namespace vantsim
