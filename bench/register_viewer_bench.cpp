// The register viewer's polling against the simulated module paced at
// 19200 baud, as a module on a real line would answer. The viewer polls
// with no pause of its own, so the polls per second should come close to
// what the wire allows for one read of 20 registers and its reply.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/tools/register_viewer.h"
#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/screen.h"

namespace {

constexpr int kBaud = 19200;
constexpr int kBitsPerChar = 11;  // start, 8 data, even parity, stop
// Characters on the line per poll, one after the other: the read request
// (DLE SOH, sequence character, DLE STX, 6 bytes, DLE ETX, checksum: 14),
// the module's acknowledgement (DLE DC1: 2), the reply of 20 registers
// (DLE SOH, sequence, DLE STX, 44 bytes, DLE ETX, checksum: 52) and the
// master's acknowledgement (2). No route; register values without a DLE.
// line_chars/poll counts what the simulator actually saw, as a check.
constexpr int kCharsPerPoll = 14 + 2 + 52 + 2;
constexpr int kAckCharsPerPoll = 2 + 2;

// Characters of the frames of a run per poll, both acknowledgements added.
double LineCharsPerPoll(const vantsim::symax::SlaveLink::Counters& before,
                        const vantsim::symax::SlaveLink::Counters& after, long polls) {
  if (polls <= 0) return 0;
  const long frames = (after.request_bytes - before.request_bytes) + (after.reply_bytes - before.reply_bytes);
  return static_cast<double>(frames) / static_cast<double>(polls) + kAckCharsPerPoll;
}
constexpr int kPollsPerRun = 60;

// Types Esc once the module has served enough reads.
class CountingConsole : public MemoryConsole {
 public:
  explicit CountingConsole(vantsim::Simulator* sim) : sim_(sim) { SetPollLimit(INT_MAX); }
  int KeyWaiting() override {
    if (!sent_ && static_cast<int>(sim_->Log().Lines().size()) >= kPollsPerRun) {
      Type("\x1b");
      sent_ = true;
    }
    return MemoryConsole::KeyWaiting();
  }
  void Rearm() { sent_ = false; }

 private:
  vantsim::Simulator* sim_;
  bool sent_ = false;
};

void BM_RegisterViewerPolls19200(benchmark::State& state) {
  vantsim::SimOptions options;
  options.pacing.baud = kBaud;
  options.pacing.bits_per_char = kBitsPerChar;
  options.keep_log = true;
  vantsim::Simulator sim(options);
  std::string error;
  if (!sim.Open(&error) || !sim.Start()) {
    state.SkipWithError(error.empty() ? "simulator did not start" : error.c_str());
    return;
  }
  CountingConsole console(&sim);
  ScreenReset();
  ScreenInit(&console);
  SetupReset();
  SetupRecord& r = Setup().record;
  Setup().ports = {sim.DevicePath()};
  r.baud = 15;                  // 19200
  r.rv_identify = 1;            // polls only
  r.rv_status_registers = 1;    // one read a poll
  if (!ConnectLink()) {
    state.SkipWithError("no link to the simulator");
  } else {
    long polls = 0;
    double seconds = 0;
    const auto before = sim.SymaxStats();
    for (auto _ : state) {
      sim.Log().Clear();
      console.Rearm();
      const auto start = std::chrono::steady_clock::now();
      vantsw::tools::RunRegisterViewer(8192);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The request in flight when Esc ends the viewer counts too, though
      // its reply is not waited for: up to one poll in kPollsPerRun high.
      // The bare reads below have no such request.
      polls += static_cast<long>(sim.Log().Lines().size());
    }
    const double limit = static_cast<double>(kBaud) / kBitsPerChar / kCharsPerPoll;
    state.counters["polls/s"] = polls / seconds;
    state.counters["wire_limit/s"] = limit;
    state.counters["of_limit"] = polls / seconds / limit;
    CloseCurrentLink();
    sim.Stop();  // its counters are read once its thread is gone
    state.counters["line_chars/poll"] = LineCharsPerPoll(before, sim.SymaxStats(), polls);
  }
  CloseCurrentLink();
  SetupReset();
  ScreenExit();
  ScreenReset();
  sim.Stop();
}
BENCHMARK(BM_RegisterViewerPolls19200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same reads back to back without the viewer: what the link itself
// reaches, so that the viewer's own share of a poll shows.
void BM_BareReads19200(benchmark::State& state) {
  vantsim::SimOptions options;
  options.pacing.baud = kBaud;
  options.pacing.bits_per_char = kBitsPerChar;
  vantsim::Simulator sim(options);
  std::string error;
  if (!sim.Open(&error) || !sim.Start()) {
    state.SkipWithError(error.empty() ? "simulator did not start" : error.c_str());
    return;
  }
  LinkHandle* link = LinkOpenSyMax(sim.DevicePath(), 0, LinkRoute());
  if (!link || LinkSetParameters(link, kBaud, 1, 1, 300, 8) != 1) {
    state.SkipWithError("no link to the simulator");
  } else {
    std::uint16_t values[20];
    long reads = 0;
    double seconds = 0;
    const auto before = sim.SymaxStats();
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kPollsPerRun; ++i)
        if (LinkReadRegisters(link, 1, 20, values)) ++reads;
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double limit = static_cast<double>(kBaud) / kBitsPerChar / kCharsPerPoll;
    state.counters["reads/s"] = reads / seconds;
    state.counters["wire_limit/s"] = limit;
    state.counters["of_limit"] = reads / seconds / limit;
    LinkClose(link);
    link = nullptr;
    sim.Stop();  // its counters are read once its thread is gone
    state.counters["line_chars/poll"] = LineCharsPerPoll(before, sim.SymaxStats(), reads);
  }
  if (link) LinkClose(link);
  sim.Stop();
}
BENCHMARK(BM_BareReads19200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
