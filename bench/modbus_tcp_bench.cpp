// A full configuration send and fetch (about 1,000 requests) over Modbus TCP
// on loopback, by our link and by libmodbus's client issuing the same
// request sequence, each against the simulator and against a libmodbus
// server. Compare "ms" of Ours and Libmodbus on the same server: the goal
// is ours / libmodbus <= 1.1.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"
#include "vantsw/config/module_config.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

using vantsw::config::ModuleConfig;

ModuleConfig FullConfig() {
  ModuleConfig cfg = vantsw::config::DefaultConfig();
  cfg.layoutCount = 256;
  for (int i = 0; i < 256; ++i) cfg.layout[i] = static_cast<std::uint16_t>(0x0100 + i);
  for (int i = 0; i < vantsw::config::kMapMax; ++i)
    cfg.map[i] = {static_cast<std::uint16_t>(1 + 2 * i), static_cast<std::uint16_t>(769 + i), 1,
                  static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 16)};
  return cfg;
}

struct Request {
  bool write;
  int first;
  int count;
};

// A server on loopback: the simulator, or libmodbus's own.
class Server {
 public:
  explicit Server(bool libmodbus) {
    if (!libmodbus) {
      vantsim::SimOptions o;
      o.protocol = "tcp";
      o.keep_log = true;
      sim_ = std::make_unique<vantsim::Simulator>(o);
      std::string error;
      if (sim_->Open(&error) && sim_->Start()) {
        const std::string e = sim_->DevicePath();
        port_ = std::stoi(e.substr(e.rfind(':') + 1));
      }
      return;
    }
    port_ = FreePort();
    ctx_ = modbus_new_tcp("127.0.0.1", port_);
    map_ = modbus_mapping_new(0, 0, 8200, 0);
    listen_fd_ = modbus_tcp_listen(ctx_, 4);
    thread_ = std::thread([this] {
      for (;;) {
        int fd = listen_fd_;
        if (modbus_tcp_accept(ctx_, &fd) < 0) return;
        uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
          const int n = modbus_receive(ctx_, q);
          if (n < 0) break;
          if (n > 0) modbus_reply(ctx_, q, n, map_);
        }
        close(fd);
      }
    });
  }
  ~Server() {
    if (sim_) sim_->Stop();
    if (ctx_) {
      shutdown(listen_fd_, SHUT_RDWR);  // ends the accept
      thread_.join();
      close(listen_fd_);
      modbus_mapping_free(map_);
      modbus_free(ctx_);
    }
  }
  int port() const { return port_; }
  vantsim::Simulator* sim() { return sim_.get(); }

 private:
  static int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }
  std::unique_ptr<vantsim::Simulator> sim_;
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The requests a send and a fetch make, as the simulator logged them.
const std::vector<Request>& Sequence() {
  static std::vector<Request> seq = [] {
    std::vector<Request> out;
    Server server(false);
    LinkHandle* h = LinkOpenModbusTcp("127.0.0.1", server.port(), 1);
    if (!h) return out;
    ModuleConfig cfg = FullConfig(), back{};
    vantsw::config::SendConfig(h, cfg);
    vantsw::config::FetchConfig(h, back);
    LinkClose(h);
    for (const std::string& line : server.sim()->Log().Lines()) {
      std::istringstream in(line);
      std::string verb;
      Request r{};
      in >> verb >> r.first >> r.count;
      if (verb != "READ" && verb != "WRITE") continue;
      r.write = verb == "WRITE";
      out.push_back(r);
    }
    return out;
  }();
  return seq;
}

void BM_ModbusTcpOurs(benchmark::State& state) {
  Server server(state.range(0) != 0);
  LinkHandle* h = LinkOpenModbusTcp("127.0.0.1", server.port(), 1);
  if (!h) return state.SkipWithError(LinkOpenLastError());
  ModuleConfig cfg = FullConfig(), back{};
  for (auto _ : state) {
    if (!vantsw::config::SendConfig(h, cfg) || !vantsw::config::FetchConfig(h, back))
      return state.SkipWithError(LinkLastError(h));
  }
  state.counters["requests"] = static_cast<double>(Sequence().size());
  LinkClose(h);
}

void BM_ModbusTcpLibmodbus(benchmark::State& state) {
  const std::vector<Request>& seq = Sequence();
  if (seq.empty()) return state.SkipWithError("no request sequence");
  Server server(state.range(0) != 0);
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", server.port());
  if (modbus_connect(ctx) != 0) return state.SkipWithError("libmodbus cannot connect");
  std::vector<uint16_t> values(128, 0x1234);
  for (auto _ : state) {
    for (const Request& r : seq) {
      const int n = r.write ? modbus_write_registers(ctx, r.first - 1, r.count, values.data())
                            : modbus_read_registers(ctx, r.first - 1, r.count, values.data());
      if (n != r.count) return state.SkipWithError(modbus_strerror(errno));
    }
  }
  state.counters["requests"] = static_cast<double>(seq.size());
  modbus_close(ctx);
  modbus_free(ctx);
}

// Argument: 0 the simulator, 1 a libmodbus server.
BENCHMARK(BM_ModbusTcpOurs)->ArgName("libmodbus_server")->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModbusTcpLibmodbus)->ArgName("libmodbus_server")->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Modbus RTU at 19200 baud against the simulator pacing its replies at the
// line rate: a full send and fetch, next to the wire time of its frames
// plus the inter-frame silence after each (3.5 characters, which the master
// keeps before every request and a slave before its reply). "vs_wire" is
// the ratio (the goal is at most 1.25).
void BM_ModbusRtuPaced(benchmark::State& state) {
  const std::vector<Request>& seq = Sequence();
  if (seq.empty()) return state.SkipWithError("no request sequence");
  vantsim::SimOptions o;
  o.protocol = "rtu";
  o.pacing.baud = 19200;
  vantsim::Simulator sim(o);
  std::string error;
  if (!sim.Open(&error) || !sim.Start()) return state.SkipWithError(error.c_str());
  LinkHandle* h = LinkOpenModbusRtu(sim.DevicePath(), 1);
  if (!h) return state.SkipWithError(LinkOpenLastError());
  LinkSetParameters(h, 19200, 1, 1, 300, 8);
  ModuleConfig cfg = FullConfig(), back{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!vantsw::config::SendConfig(h, cfg) || !vantsw::config::FetchConfig(h, back))
      return state.SkipWithError(LinkLastError(h));
  }
  const double elapsed_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
  // Request and reply bytes: address, PDU, CRC.
  double chars = 0;
  for (const Request& r : seq)
    chars += r.write ? (9 + 2.0 * r.count) + 8 : 8 + (5 + 2.0 * r.count);
  chars += 2 * 3.5 * static_cast<double>(seq.size());
  const double wire_s = chars * 11 / 19200;
  state.counters["wire_ms"] = wire_s * 1000;
  state.counters["vs_wire"] = elapsed_s / wire_s;
  LinkClose(h);
  sim.Stop();
}

BENCHMARK(BM_ModbusRtuPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
