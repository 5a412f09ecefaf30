// Terminal output: the bytes a terminal (a pseudo-terminal, TERM
// xterm-256color) receives from the real ncurses console for single keys in
// the menus, the configuration screen and the two editors, with a 50-entry
// map and a 50-device layout. Over a slow line these bytes are the delay of
// every key. The time column means nothing here; the counters are bytes,
// and *_pct the share of that screen's full draw.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/serial/serial_port.h"
#include "pty_shell.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_record.h"
#include "vantsw/shell/install_actions.h"
#include "vantsw/shell/shell.h"

namespace {

namespace fs = std::filesystem;

// Keys as xterm sends them in keypad mode.
const std::string kDown = "\x1bOB", kRight = "\x1bOC", kEsc = "\x1b", kEnter = "\r";
const std::string kF3 = "\x1b[13~", kF5 = "\x1b[15~", kF10 = "\x1b[21~";

// A configuration file of 50 devices and 50 map entries, little-endian
// words after the version 1001.
std::string FiftyEntryFile() {
  std::string bytes(2 + 5520, '\0');
  auto word = [&](size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
  };
  word(0, 1001);
  word(2, 50);
  for (int i = 0; i < 50; ++i) word(4 + 2 * i, i % 3 ? 0x0102 : 0x0233);
  word(2 + 518, 13);
  for (int i = 0; i < 50; ++i) {
    const size_t at = 2 + 520 + 10 * i;
    word(at, static_cast<uint16_t>(100 + 4 * i));
    word(at + 2, static_cast<uint16_t>(513 + 4 * i));
    word(at + 4, 4);
    word(at + 6, static_cast<uint16_t>(i % 5 ? 0 : 0x00F0));
    word(at + 8, static_cast<uint16_t>(i % 16));
  }
  return bytes;
}

// A scratch folder holding MAP50.VTM, and vantsw started in it up to the
// menu bar (no setup file: F10 for the error, Esc for the link form). With
// `online`, a simulated module on a pseudo-terminal holds the same
// configuration and a setup file points vantsw at it.
class Tour {
 public:
  explicit Tour(bool online = false) {
    char pattern[] = "/tmp/vant-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    const fs::path file = fs::path(dir_) / "MAP50.VTM";
    std::ofstream(file, std::ios::binary) << FiftyEntryFile();
    if (online && !StartModule(file.string())) return;
    shell_ = std::make_unique<pty_shell::PtyShell>(dir_, [](Console* console) {
      InstallVantswActions();
      const char* argv[] = {"vantsw", nullptr};
      return RunShell(console, 1, argv);
    });
    ok_ = shell_->Started() && (online || (Key(kF10) > 0 && Key(kEsc) > 0));
  }
  ~Tour() {
    shell_.reset();
    if (sim_) sim_->Stop();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool ok() const { return ok_; }
  long Start() const { return shell_->StartBytes(); }
  long Key(const std::string& key) {
    const long n = shell_->Key(key);
    if (n < 0) ok_ = false;
    return n;
  }
  long Keys(const std::string& keys) {
    long n = 0;
    for (char c : keys) n += Key(std::string(1, c));
    return n;
  }
  long Idle(int ms) { return shell_->Idle(ms); }
  void Type(const std::string& bytes) { shell_->Type(bytes); }
  // Reads MAP50 (oFfline, Read from disk) and opens the configuration
  // screen (oFfline, Edit configuration in memory); returns the bytes of
  // that screen's draw.
  long OpenConfigScreen() {
    Keys("fr");
    Keys("MAP50");
    Key(kEnter);
    Key("f");
    return Key("e");
  }

 private:
  bool StartModule(const std::string& vtm) {
    vantsim::SimOptions options;
    options.vtm = vtm;
    options.pacing.fast = true;
    sim_ = std::make_unique<vantsim::Simulator>(options);
    std::string error;
    if (!sim_->Open(&error) || !sim_->Start()) {
      sim_.reset();
      return false;
    }
    setenv("VANT_SERIAL_PORTS", sim_->DevicePath().c_str(), 1);
    const std::vector<std::string> ports = serial::EnumerateSerialPorts();
    size_t index = 0;
    while (index < ports.size() && ports[index] != sim_->DevicePath()) ++index;
    SetupRecord record = DefaultSetupRecord();
    record.connection_type = kConnSyMax;
    record.link_port = static_cast<uint16_t>(index);
    return index < ports.size() &&
           StoreSetupRecord((fs::path(dir_) / kSetupFileName).string(), record) == SetupStore::kOk;
  }

  std::string dir_;
  std::unique_ptr<vantsim::Simulator> sim_;
  std::unique_ptr<pty_shell::PtyShell> shell_;
  bool ok_ = false;
};

void Count(benchmark::State& state, const char* name, long bytes) {
  state.counters[name] = static_cast<double>(bytes);
}
void Share(benchmark::State& state, const char* name, long bytes, long full) {
  state.counters[name] = full > 0 ? 100.0 * static_cast<double>(bytes) / static_cast<double>(full) : 0;
}

// Twelve Downs from the first entry of an editor: the first moves the bar
// one row, the twelfth scrolls the list by one.
void MoveAndScroll(benchmark::State& state, Tour& tour, long full) {
  const long move = tour.Key(kDown);
  long scroll = 0;
  for (int i = 0; i < 11; ++i) scroll = tour.Key(kDown);
  const long field = tour.Key(kRight);
  Count(state, "full", full);
  Count(state, "down", move);
  Count(state, "scroll", scroll);
  Share(state, "scroll_pct", scroll, full);
  Count(state, "right", field);
  Count(state, "idle_2s", tour.Idle(2000));
}

void BM_TerminalBytesMenus(benchmark::State& state) {
  for (auto _ : state) {
    Tour tour;
    if (!tour.ok()) return state.SkipWithError("vantsw did not start on the pseudo-terminal");
    const long start = tour.Start();
    const long open = tour.Key("f");
    const long down = tour.Key(kDown);
    const long close = tour.Key(kEsc);
    // Setup, Register viewer, Screen Size: a size over 20 is refused with
    // an error window over the form, and F10 takes it away again.
    tour.Keys("sr");
    tour.Key(kDown);
    tour.Key(kDown);
    tour.Keys("99");
    const long error = tour.Key(kEnter);
    const long cleared = tour.Key(kF10);
    Count(state, "start", start);
    Count(state, "pulldown_open", open);
    Count(state, "menu_down", down);
    Count(state, "pulldown_close", close);
    Count(state, "error_open", error);
    Count(state, "error_close", cleared);
    Count(state, "idle_2s", tour.Idle(2000));
  }
}
BENCHMARK(BM_TerminalBytesMenus)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TerminalBytesConfigScreen(benchmark::State& state) {
  for (auto _ : state) {
    Tour tour;
    if (!tour.ok()) return state.SkipWithError("vantsw did not start on the pseudo-terminal");
    tour.Keys("fr");
    const long field = tour.Key("M");  // typing in the file name field
    tour.Keys("AP50");
    tour.Key(kEnter);
    tour.Key("f");
    const long full = tour.Key("e");
    const long down = tour.Key(kDown);
    Count(state, "field_char", field);
    Count(state, "full", full);
    Count(state, "down", down);
    Share(state, "down_pct", down, full);
    Count(state, "idle_2s", tour.Idle(2000));
  }
}
BENCHMARK(BM_TerminalBytesConfigScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The online configuration screen reads the option words and the scan
// time back all the time, and turns the link's spinner while it waits for
// each reply: with nothing changing on the module, what it sends is the
// spinner, a few steps a second.
void BM_TerminalBytesOnlineConfigScreen(benchmark::State& state) {
  for (auto _ : state) {
    Tour tour(true);
    if (!tour.ok()) return state.SkipWithError("vantsw did not reach the menu with a simulated module");
    tour.Key("n");
    tour.Type(kEnter);  // Edit configuration: fetches, then polls for keys
    const long enter = tour.Idle(8000);
    Count(state, "enter_8s", enter);
    const long polling = tour.Idle(2000);
    Count(state, "polling_2s", polling);
    Count(state, "polling_Bps", polling / 2);
  }
}
BENCHMARK(BM_TerminalBytesOnlineConfigScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The register viewer reads its registers back all the time; with nothing
// changing on the module only the spinner moves.
void BM_TerminalBytesRegisterViewer(benchmark::State& state) {
  for (auto _ : state) {
    Tour tour(true);
    if (!tour.ok()) return state.SkipWithError("vantsw did not reach the menu with a simulated module");
    tour.Key("u");
    tour.Type("v");  // View registers: identifies the module, then polls
    Count(state, "enter_4s", tour.Idle(4000));
    const long polling = tour.Idle(2000);
    Count(state, "polling_2s", polling);
    Count(state, "polling_Bps", polling / 2);
  }
}
BENCHMARK(BM_TerminalBytesRegisterViewer)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TerminalBytesMapEditor(benchmark::State& state) {
  for (auto _ : state) {
    Tour tour;
    if (!tour.ok() || tour.OpenConfigScreen() <= 0) return state.SkipWithError("no configuration screen");
    MoveAndScroll(state, tour, tour.Key(kF5));
  }
}
BENCHMARK(BM_TerminalBytesMapEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TerminalBytesLayoutEditor(benchmark::State& state) {
  for (auto _ : state) {
    Tour tour;
    if (!tour.ok() || tour.OpenConfigScreen() <= 0) return state.SkipWithError("no configuration screen");
    MoveAndScroll(state, tour, tour.Key(kF3));
  }
}
BENCHMARK(BM_TerminalBytesLayoutEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
