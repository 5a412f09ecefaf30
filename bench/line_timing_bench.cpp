// Transfers against peers that spend the line time of what they send, as a
// module's UART does: the simulated module paced at the rate the link sets,
// and the simulated serial loader paced at its rate. Each is reported as a
// ratio to its wire time ("x_wire": elapsed time over the line time of the
// frames a stop-and-wait exchange cannot do without) and with the number of
// frames that crossed the line more than once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "common/loader/loader_session.h"
#include "common/loader/loader_view.h"
#include "vantsim/loader/loader_line.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/config/module_config.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

using Clock = std::chrono::steady_clock;
using vantsw::config::ModuleConfig;

// 256 layout words and 500 map entries: about 500 requests each way.
ModuleConfig LargestConfig() {
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  cfg.layoutCount = 256;
  for (int i = 0; i < 256; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x0100 + i);
  for (int i = 0; i < vantsw::config::kMapMax; ++i)
    cfg.map[i] = {static_cast<std::uint16_t>(1 + 2 * i), static_cast<std::uint16_t>(769 + i), 1,
                  static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 16)};
  return cfg;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One pass of a full transfer over Sy/Max (even parity, 11 bits a
// character) against the paced simulator.
void PacedTransfer(benchmark::State& state, bool send) {
  const int baud = static_cast<int>(state.range(0));
  ResetLinkState();
  vantsim::SimOptions options;  // paced at the rate the link sets
  vantsim::Simulator sim(options);
  std::string error;
  if (!sim.Open(&error) || !sim.Start()) return state.SkipWithError(error.c_str());
  LinkHandle* link = LinkOpenSyMax(sim.DevicePath(), 0, LinkRoute());
  if (!link) return state.SkipWithError(LinkOpenLastError());
  LinkSetParameters(link, baud, 1, 1, 300, 8);
  ModuleConfig cfg = LargestConfig();
  if (!send && !vantsw::config::SendConfig(link, cfg)) return state.SkipWithError(LinkLastError(link));
  sim.Stop();
  const auto before = sim.SymaxStats();
  sim.Start();

  double elapsed = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    ModuleConfig back = vantsw::config::DefaultConfig();
    const bool ok = send ? vantsw::config::SendConfig(link, cfg) : vantsw::config::FetchConfig(link, back);
    elapsed += Seconds(Clock::now() - start);
    if (!ok) {
      state.SkipWithError(LinkLastError(link));
      break;
    }
  }
  LinkClose(link);
  sim.Stop();
  const auto after = sim.SymaxStats();
  const long frames = after.good - before.good;
  const long repeated = (after.duplicates - before.duplicates) + (after.damaged - before.damaged);
  const long wire_bytes = (after.request_bytes - before.request_bytes) + (after.reply_bytes - before.reply_bytes);
  const double wire_s = static_cast<double>(wire_bytes) * 11.0 / baud;
  state.counters["requests"] = static_cast<double>(frames - repeated);
  state.counters["retransmitted"] = static_cast<double>(repeated);
  state.counters["replies_resent"] = static_cast<double>(after.resent - before.resent);
  state.counters["wire_s"] = wire_s;
  state.counters["x_wire"] = wire_s > 0 ? elapsed / wire_s / static_cast<double>(state.iterations()) : 0;
  ResetLinkState();
}

void BM_PacedSendFullConfig(benchmark::State& state) { PacedTransfer(state, true); }
void BM_PacedFetchFullConfig(benchmark::State& state) { PacedTransfer(state, false); }

// A view that keeps nothing: the run's messages are not what is measured.
class QuietView : public loader::LoaderView {
 public:
  void LogMessage(const std::string&, bool) override {}
  void SetProgress(int) override {}
  void SetModuleLine(const std::string&) override {}
  void SetFileLine(const std::string&) override {}
  void SetTitle(const std::string&) override {}
  void ShowButtons(loader::RunButtons) override {}
  void ReportError(const std::string&) override {}
  bool AskCommit(loader::CommitCase) override { return true; }
  bool AskCpldWarning(const std::string&) override { return true; }
};

// veldt's data records: 128 records of 128 bytes ("X" records, as a fast
// download sends them) at 57600 baud, 8N1, each answered by a 7-byte
// status reply from the paced loader.
void BM_LoaderDataRecords(benchmark::State& state) {
  constexpr int kRecords = 128, kBytes = 128, kBaud = 57600;
  vantsim::LoaderConfig config;
  config.start_baud = kBaud;
  std::string error;
  auto line = vantsim::LoaderLine::Start(config, &error);
  if (!line) return state.SkipWithError(error.c_str());
  loader::RunOptions options;
  options.port = line->SlavePath();
  QuietView view;
  loader::LoaderSession session(options, view);
  if (!session.OpenLoaderPort(kBaud, true)) return state.SkipWithError("cannot open the loader's line");
  session.SetFast(true);
  if (session.SendCommand(":E\r", 10000) != 0) return state.SkipWithError("the loader did not erase");

  long line_bytes = 0, rejected = 0;
  double elapsed = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int r = 0; r < kRecords; ++r) {
      char head[16];
      std::snprintf(head, sizeof head, ":X%06X", 0x10000 + r * kBytes);
      std::string record = head;
      for (int i = 0; i < kBytes; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", (r + i) & 0xFF);
        record += hex;
      }
      record += '\r';
      if (session.SendCommand(record, 10000) != 0) ++rejected;
      line_bytes += static_cast<long>(record.size()) + 7;
    }
    elapsed += Seconds(Clock::now() - start);
  }
  const double wire_s = static_cast<double>(line_bytes) * 10.0 / kBaud;
  state.counters["records"] = static_cast<double>(kRecords);
  state.counters["rejected"] = static_cast<double>(rejected);
  state.counters["wire_s"] = wire_s / static_cast<double>(state.iterations());
  state.counters["x_wire"] = elapsed / wire_s;
}

BENCHMARK(BM_PacedFetchFullConfig)->ArgName("baud")->Arg(9600)->Arg(19200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedSendFullConfig)->ArgName("baud")->Arg(9600)->Arg(19200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderDataRecords)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
