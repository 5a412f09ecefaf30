// Whole transfers over a pseudo-terminal against the in-process simulated
// module: the road every online function takes. The simulator answers
// without pacing, so what is measured is our side: the transport's write
// pacing and read completion, the character machines, and how fast the
// waiting caller wakes once a reply is queued (WaitReply must not sit out
// its 10 ms step). "requests/s" counts the requests the module saw.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/link_handle.h"
#include "vantsw/config/module_config.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

using vantsw::config::ModuleConfig;

// A full configuration: 256 layout words and 500 map entries, so a
// transfer makes about 500 requests each way.
ModuleConfig FullConfig() {
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  cfg.layoutCount = 256;
  for (int i = 0; i < 256; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x0100 + i);
  for (int i = 0; i < vantsw::config::kMapMax; ++i)
    cfg.map[i] = {static_cast<std::uint16_t>(1 + 2 * i), static_cast<std::uint16_t>(769 + i), 1,
                  static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 16)};
  return cfg;
}

// The simulator on its own thread and a Sy/Max link to it at `baud`.
class SimulatedModule {
 public:
  explicit SimulatedModule(int baud) {
    vantsim::SimOptions options;
    options.pacing.fast = true;
    options.keep_log = true;  // emptied after every pass; counts the requests
    sim_ = std::make_unique<vantsim::Simulator>(options);
    if (!sim_->Open(&error_) || !sim_->Start()) {
      if (error_.empty()) error_ = "simulator did not start";
      return;
    }
    started_ = true;
    link_ = LinkOpenSyMax(sim_->DevicePath(), 0, LinkRoute());
    if (!link_) {
      error_ = LinkOpenLastError();
      return;
    }
    if (LinkSetParameters(link_, baud, 1, 1, 300, 8) != 1) error_ = LinkLastError(link_);
  }
  ~SimulatedModule() {
    if (link_) LinkClose(link_);
    if (started_) sim_->Stop();
  }
  const char* error() const { return error_.empty() ? nullptr : error_.c_str(); }
  LinkHandle* link() { return link_; }
  // Requests served since the last call.
  long TakeRequests() {
    long n = 0;
    for (const std::string& line : sim_->Log().Lines())
      if (line.rfind("# ", 0) != 0) ++n;
    sim_->Log().Clear();
    return n;
  }

 private:
  std::unique_ptr<vantsim::Simulator> sim_;
  LinkHandle* link_ = nullptr;
  bool started_ = false;
  std::string error_;
};

using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, long requests, Clock::time_point start) {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  state.counters["requests"] =
      benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
  if (requests > 0) state.counters["ms/request"] = ms / static_cast<double>(requests);
}

void BM_LinkSendFullConfig(benchmark::State& state) {
  SimulatedModule module(static_cast<int>(state.range(0)));
  if (module.error()) return state.SkipWithError(module.error());
  ModuleConfig cfg = FullConfig();
  long requests = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (!vantsw::config::SendConfig(module.link(), cfg)) return state.SkipWithError(LinkLastError(module.link()));
    requests += module.TakeRequests();
  }
  Report(state, requests, start);
}

void BM_LinkFetchFullConfig(benchmark::State& state) {
  SimulatedModule module(static_cast<int>(state.range(0)));
  if (module.error()) return state.SkipWithError(module.error());
  ModuleConfig cfg = FullConfig();
  if (!vantsw::config::SendConfig(module.link(), cfg)) return state.SkipWithError(LinkLastError(module.link()));
  module.TakeRequests();
  long requests = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    ModuleConfig back = vantsw::config::DefaultConfig();
    if (!vantsw::config::FetchConfig(module.link(), back)) return state.SkipWithError(LinkLastError(module.link()));
    requests += module.TakeRequests();
    if (back.map != cfg.map) return state.SkipWithError("fetched map differs from the one sent");
  }
  Report(state, requests, start);
}

// One read request of `count` registers at `baud`: the latency a live screen (the
// statistics view, the register viewer) polls at.
void BM_LinkReadRegisters(benchmark::State& state) {
  SimulatedModule module(static_cast<int>(state.range(1)));
  if (module.error()) return state.SkipWithError(module.error());
  const int count = static_cast<int>(state.range(0));
  std::uint16_t values[128];
  long requests = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (!LinkReadRegisters(module.link(), 1538, count, values)) return state.SkipWithError(LinkLastError(module.link()));
    requests += module.TakeRequests();
  }
  Report(state, requests, start);
}

// How long a caller waiting in WaitReply takes to return once the reader
// thread has queued its reply. It must wake at once, not at the end of its
// 10 ms wait step: over a full transfer of 500 requests that step alone
// would add five seconds. The time shown is that wake-up latency.
void BM_LinkWaitReplyWake(benchmark::State& state) {
  using namespace std::chrono_literals;
  ResetLinkState();
  AddBuffersToPool(2);
  LinkHandle* h = new LinkHandle;
  std::atomic<int> armed{0};
  std::atomic<bool> quit{false};
  std::atomic<Clock::time_point> queued_at{};
  // Plays the reader thread: queues a reply a little after the caller has
  // started to wait.
  std::thread peer([&] {
    for (;;) {
      armed.wait(0);
      if (quit) return;
      armed = 0;
      std::this_thread::sleep_for(300us);
      MessageBuffer* b = TakeFromPool();
      std::lock_guard<std::mutex> g(h->lock);
      queued_at = Clock::now();
      QueueReply(*h, b);
    }
  });
  for (auto _ : state) {
    armed = 1;
    armed.notify_one();
    MessageBuffer* b = WaitReply(h, 100);
    const Clock::time_point woke = Clock::now();
    if (!b) {
      state.SkipWithError("no reply within the wait");
      break;
    }
    PutToPool(b);
    state.SetIterationTime(std::chrono::duration<double>(woke - queued_at.load()).count());
  }
  quit = true;
  armed = 1;
  armed.notify_one();
  peer.join();
  LinkClose(h);
  ResetLinkState();
}
BENCHMARK(BM_LinkWaitReplyWake)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A full transfer takes seconds; one pass of 500 requests is an average
// already.
BENCHMARK(BM_LinkSendFullConfig)->ArgName("baud")->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkFetchFullConfig)->ArgName("baud")->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkReadRegisters)
    ->ArgNames({"registers", "baud"})
    ->ArgsProduct({{1, 22, 64}, {9600, 115200}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
