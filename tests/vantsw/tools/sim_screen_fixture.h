#pragma once
// A live screen on the in-memory console against the simulated module on a
// pseudo-terminal, over the program's own link setup.
//
// Screens that poll the module never wait for a key: every scripted key
// would be seen at once. SteppedConsole therefore hands its keys out in
// steps, each released only when the test's condition holds (the screen
// shows a value, the module logged a request), so a key arrives at a known
// moment of the polling. A condition that never holds ends the test with
// KeyScriptExhausted after a generous time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vantsim/simulator.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

namespace vant_testing {

class SteppedConsole : public MemoryConsole {
 public:
  // Keys typed once `ready` holds; `then` runs just before they are typed.
  void Step(std::function<bool()> ready, std::string keys, std::function<void()> then = {}) {
    steps_.push_back({std::move(ready), std::move(keys), std::move(then)});
  }
  // Keys typed whenever `when` holds while a key is looked for, before any
  // step: the answer to something that may come up any number of times.
  void Answer(std::function<bool()> when, std::string keys) {
    answer_when_ = std::move(when);
    answer_keys_ = std::move(keys);
  }
  int Answered() const { return answered_; }
  bool AllStepsTaken() const { return steps_.empty(); }
  std::string Screen() const {
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += RowText(r) + "|\n";
    return rows;
  }

  int KeyWaiting() override {
    if (KeysLeft() > 0 || steps_.empty()) return MemoryConsole::KeyWaiting();
    return Release() ? MemoryConsole::KeyWaiting() : 0;
  }
  int ReadInput() override {
    while (KeysLeft() == 0 && !steps_.empty())
      if (!Release()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return MemoryConsole::ReadInput();
  }

 private:
  struct Entry {
    std::function<bool()> ready;
    std::string keys;
    std::function<void()> then;
  };
  bool Release() {
    if (answer_when_ && answer_when_()) {
      ++answered_;
      Type(answer_keys_);
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!waiting_) {
      waiting_ = true;
      since_ = now;
    }
    if (!steps_.front().ready()) {
      if (now - since_ > std::chrono::seconds(30)) {
        ADD_FAILURE() << "a step's condition never held; the screen:\n" << Screen();
        throw KeyScriptExhausted();
      }
      return false;
    }
    Entry e = std::move(steps_.front());
    steps_.pop_front();
    waiting_ = false;
    if (e.then) e.then();
    Type(e.keys);
    return true;
  }
  std::deque<Entry> steps_;
  std::function<bool()> answer_when_;
  std::string answer_keys_;
  int answered_ = 0;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point since_;
};

class SimScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenReset();
    ASSERT_TRUE(ScreenInit(&console));
    SetupReset();
    InstallErrorWindowSources();
  }
  void TearDown() override {
    CloseCurrentLink();
    if (sim) sim->Stop();
    SetupReset();
    ErrorSources() = ErrorWindowSources{};
    ScreenExit();
    ScreenReset();
  }
  // Starts the module and connects to it through the setup record, which
  // the test may have changed first. paced: the module spends the line
  // time of its replies, as a real one does.
  void Connect(vantsim::SimOptions options = {}, bool paced = false) {
    options.pacing.fast = !paced;
    options.keep_log = true;
    sim = std::make_unique<vantsim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(sim->Open(&error)) << error;
    ASSERT_TRUE(sim->Start());
    ::Setup().ports = {sim->DevicePath()};
    ::Setup().record.link_port = 0;
    ::Setup().record.baud = 15;  // 19200
    ASSERT_NE(ConnectLink(), nullptr);
  }
  vantsim::RegisterImage& Module() { return sim->Image(); }
  std::vector<std::string> Requests() const { return sim->Log().Lines(); }
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (auto& line : Requests())
      if (line.rfind("WRITE", 0) == 0) out.push_back(line);
    return out;
  }
  bool Logged(const std::string& line) const {
    const auto lines = Requests();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // A condition on the screen: `text` at row, col.
  std::function<bool()> Shows(int row, int col, std::string text) {
    return [this, row, col, text] { return console.Text(row, col, static_cast<int>(text.size())) == text; };
  }

  SteppedConsole console;
  std::unique_ptr<vantsim::Simulator> sim;
};

}  // namespace vant_testing
