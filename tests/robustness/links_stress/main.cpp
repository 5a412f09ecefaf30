// Full fetches over every serial link, one new link per fetch, against
// peers we did not write (libmodbus's RTU slave) and the simulated module.
// scripts/stress-links runs it while both cores are kept busy, as they are
// on a field engineer's laptop; the figures go to docs/robustness.md.
//
//   robustness_links_stress [fetches=100] [links=rtu-libmodbus,rtu,ascii,gateway,symax]
//                           [baud=19200] [paced=1] [busy=0]
//
// The module holds a full configuration (256 layout entries, 500 map
// entries), so a fetch is some 25 requests of up to 128 registers; each
// fetch is compared with it. busy=N starts N spinning threads of its own
// besides whatever else runs. Exit status 1 when a fetch failed or brought
// back anything but the module's configuration. paced=0 has the simulator
// answer at once instead of spending the line time.
#include <modbus/modbus.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty_cable.h"
#include "common/serial/pty.h"
#include "vantsim/register_image.h"
#include "vantsim/sim_options.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/identify.h"
#include "vantsw/comm/trace/link_trace.h"
#include "vantsw/config/module_config.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

constexpr int kDrop = 1;
int g_baud = 19200;
bool g_paced = true;

// What the module holds: every layout and map entry in use, none alike.
vantsw::config::ModuleConfig FullConfig() {
  vantsw::config::ModuleConfig c = vantsw::config::DefaultConfig();
  c.layoutCount = vantsw::config::kLayoutMax;
  for (int i = 0; i < vantsw::config::kLayoutMax; ++i) c.layout[i] = static_cast<uint16_t>(0x100 + i);
  c.option1 = 0x1234;
  c.option2 = 0x0042;
  for (int i = 0; i < vantsw::config::kMapMax; ++i) {
    const auto n = static_cast<uint16_t>(i + 1);
    c.map[i] = {n, static_cast<uint16_t>(3000 + n), static_cast<uint16_t>(1 + i % 16), static_cast<uint16_t>(i * 7),
                static_cast<uint16_t>(i % 16)};
  }
  return c;
}

void LoadModule(vantsim::RegisterImage& image) {
  const vantsw::config::ConfigImage bytes = vantsw::config::SerializeConfig(FullConfig());
  image.LoadConfigRecord(bytes.data());
}


// libmodbus's RTU slave holding a fresh simulated module's registers.
class LibmodbusSlave {
 public:
  explicit LibmodbusSlave(const std::string& path) {
    vantsim::RegisterImage image;
    LoadModule(image);
    map_ = modbus_mapping_new(0, 0, vantsim::RegisterImage::kRegisters, vantsim::RegisterImage::kRegisters);
    for (int r = 1; r <= vantsim::RegisterImage::kRegisters; ++r) {
      map_->tab_registers[r - 1] = image.Get(r);
      map_->tab_input_registers[r - 1] = image.GetInput(r);
    }
    ctx_ = modbus_new_rtu(path.c_str(), g_baud, 'E', 8, 1);
    if (!ctx_) return;
    modbus_set_slave(ctx_, kDrop);
    modbus_set_indication_timeout(ctx_, 0, 200000);
    if (modbus_connect(ctx_) != 0) return;
    connected_ = true;
    thread_ = std::thread([this] {
      uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!done_) {
        const int n = modbus_receive(ctx_, query);
        if (n > 0) modbus_reply(ctx_, query, n, map_);
      }
    });
  }
  ~LibmodbusSlave() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    if (connected_) modbus_close(ctx_);
    if (ctx_) modbus_free(ctx_);
    modbus_mapping_free(map_);
  }
  bool Connected() const { return connected_; }

 private:
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  bool connected_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct Figures {
  int fetches = 0, succeeded = 0;
  std::map<std::string, int> failures;
  double seconds = 0;
};

LinkHandle* OpenLink(const std::string& kind, const std::string& path) {
  if (kind == "rtu" || kind == "rtu-libmodbus") return LinkOpenModbusRtu(path, kDrop);
  if (kind == "ascii") return LinkOpenModbusAscii(path, kDrop);
  if (kind == "gateway") return LinkOpenGateway(path, LinkRoute{1, {3}});
  return LinkOpenSyMax(path, 0, LinkRoute{});
}

// One session as `vantsw --fetch` has it: open, settings, identification,
// the whole configuration, close.
bool FetchOnce(const std::string& kind, const std::string& path, std::string* why) {
  LinkHandle* h = OpenLink(kind, path);
  if (!h) {
    *why = std::string("open: ") + LinkOpenLastError();
    return false;
  }
  bool ok = LinkSetParameters(h, g_baud, 1, 1, 300, 8) != 0;
  uint16_t ident[kIdentRegisterCount] = {};
  ok = ok && LinkReadRegisters(h, kIdentFirstRegister, kIdentRegisterCount, ident) != 0;
  vantsw::config::ModuleConfig cfg = vantsw::config::DefaultConfig();
  ok = ok && vantsw::config::FetchConfig(h, cfg);
  if (!ok) *why = LinkLastError(h);
  if (ok && !(cfg == FullConfig())) {
    *why = "fetched a configuration the module does not hold";
    ok = false;
  }
  LinkClose(h);
  return ok;
}

Figures Run(const std::string& kind, int fetches) {
  Figures f;
  std::unique_ptr<PtyCable> cable;
  std::unique_ptr<LibmodbusSlave> slave;
  std::unique_ptr<vantsim::Simulator> sim;
  std::string path;
  if (kind == "rtu-libmodbus") {
    cable = std::make_unique<PtyCable>();
    slave = std::make_unique<LibmodbusSlave>(cable->B());
    if (!slave->Connected()) {
      f.failures["libmodbus could not open its end"] = 1;
      return f;
    }
    path = cable->A();
  } else {
    vantsim::SimOptions o;
    o.protocol = kind;
    o.pacing.baud = g_baud;
    o.pacing.fast = !g_paced;
    sim = std::make_unique<vantsim::Simulator>(o);
    std::string error;
    if (sim->Open(&error)) LoadModule(sim->Image());
    if (!error.empty() || !sim->Start()) {
      f.failures["simulator: " + error] = 1;
      return f;
    }
    path = sim->DevicePath();
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < fetches; ++i) {
    ++f.fetches;
    std::string why;
    if (FetchOnce(kind, path, &why))
      ++f.succeeded;
    else
      ++f.failures[why];
  }
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (sim) sim->Stop();
  return f;
}

std::map<std::string, std::string> Arguments(int argc, char** argv) {
  std::map<std::string, std::string> a;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    const auto eq = s.find('=');
    if (eq != std::string::npos) a[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  auto a = Arguments(argc, argv);
  if (const char* trace = std::getenv(kLinkTraceVariable)) {
    std::string why;
    if (!LinkTraceStart(trace, &why)) std::fprintf(stderr, "trace: %s\n", why.c_str());
  }
  const int fetches = a.count("fetches") ? std::atoi(a["fetches"].c_str()) : 100;
  const int busy = a.count("busy") ? std::atoi(a["busy"].c_str()) : 0;
  if (a.count("baud")) g_baud = std::atoi(a["baud"].c_str());
  if (a.count("paced")) g_paced = std::atoi(a["paced"].c_str()) != 0;
  std::vector<std::string> kinds;
  std::stringstream list(a.count("links") ? a["links"] : "rtu-libmodbus,rtu,ascii,gateway,symax");
  for (std::string k; std::getline(list, k, ',');) kinds.push_back(k);

  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (int i = 0; i < busy; ++i)
    spinners.emplace_back([&stop] {
      volatile unsigned long spin = 0;
      while (!stop) spin = spin + 1;
    });

  int status = 0;
  std::printf("%d baud, simulator %s, %d spinning threads of our own\n", g_baud,
              g_paced ? "paced" : "instant", busy);
  std::printf("%-14s %8s %10s %8s  failures\n", "link", "fetches", "succeeded", "seconds");
  for (const std::string& kind : kinds) {
    const Figures f = Run(kind, fetches);
    std::printf("%-14s %8d %10d %8.1f", kind.c_str(), f.fetches, f.succeeded, f.seconds);
    for (const auto& [text, n] : f.failures) std::printf("  %d x \"%s\"", n, text.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (f.succeeded != f.fetches || f.fetches == 0) status = 1;
  }
  stop = true;
  for (auto& t : spinners) t.join();
  return status;
}
