// The paced line starts an answer at the line time of what caused it (the
// last bit of the byte that completed a request, or the timer's deadline),
// not at whatever moment its thread happened to wake up afterwards. Checked
// by the times the engine is handed, so the test holds however loaded the
// machine is.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "vantsim/line_driver.h"
#include "vantsim/pty_line.h"

namespace vantsim {
namespace {

// Answers one byte: either as soon as 'Q' is in, or from a timer due
// `delay_us` after it (the way a Modbus RTU slave answers after silence).
class OneAnswer : public ProtocolEngine {
 public:
  explicit OneAnswer(std::int64_t delay_us) : delay_us_(delay_us) {}

  void Receive(std::uint8_t byte, std::int64_t now_us) override {
    if (byte != 'Q' || received_at >= 0) return;
    received_at = now_us;
    if (delay_us_ == 0)
      pending_ = true;
    else
      deadline_ = now_us + delay_us_;
  }
  int NextByte(std::int64_t now_us) override {
    if (!pending_) return -1;
    pending_ = false;
    sent_at = now_us;
    return 'A';
  }
  bool HasOutput() const override { return pending_; }
  std::int64_t NextDeadline() const override { return deadline_; }
  void OnTimer(std::int64_t now_us) override {
    if (deadline_ < 0 || now_us < deadline_) return;
    due_at = deadline_;
    deadline_ = -1;
    pending_ = true;
  }

  std::int64_t received_at = -1, due_at = -1, sent_at = -1;

 private:
  std::int64_t delay_us_;
  bool pending_ = false;
  std::int64_t deadline_ = -1;
};

TEST(LineDriver, AnswerStartsAtTheLineTimeOfItsCause) {
  for (const std::int64_t delay_us : {std::int64_t{0}, std::int64_t{2000}}) {
    SCOPED_TRACE("timer delay " + std::to_string(delay_us) + " us");
    PtyLine line;
    std::string error;
    ASSERT_TRUE(line.Open("", &error)) << error;
    const int client = open(line.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(client, 0);
    const int stop = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stop, 0);

    OneAnswer engine(delay_us);
    Pacing pacing;
    pacing.baud = 19200;
    LineDriver driver(line.MasterFd(), engine, pacing);
    std::thread runner([&] { driver.Run(stop); });

    ASSERT_EQ(write(client, "Q", 1), 1);
    pollfd in{client, POLLIN, 0};
    char answer = 0;
    const bool answered = poll(&in, 1, 10'000) == 1 && read(client, &answer, 1) == 1;
    const std::uint64_t one = 1;
    ASSERT_EQ(write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    runner.join();
    close(stop);
    close(client);

    ASSERT_TRUE(answered);
    EXPECT_EQ(answer, 'A');
    ASSERT_GE(engine.received_at, 0);
    // The line was idle before: the answer's first byte begins exactly when
    // it became due.
    EXPECT_EQ(engine.sent_at, delay_us == 0 ? engine.received_at : engine.due_at);
  }
}

}  // namespace
}  // namespace vantsim
