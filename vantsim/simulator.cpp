/*
 * Builds one simulated module from its options and serves it. Open fills the register image (file,
 * ring layout, description, port, presets), opens the log and the stop pipe, then creates either a
 * Modbus TCP listener or a pseudo-terminal with a protocol engine. Serve runs the TCP server, or a
 * LineDriver over the terminal, until a byte arrives on the stop pipe; Start and Stop do the same
 * on a thread. Whichever server is built shares the image and the log, and Open must succeed
 * before Serve or Start.
 */
#include "vantsim/simulator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vantsim/line_driver.h"
#include "vantsim/modbus/serial_slave.h"
#include "vantsim/symax/slave_link.h"
#include "vantsim/vtm_file.h"

namespace vantsim {

Simulator::Simulator(SimOptions options) : options_(std::move(options)) {}

Simulator::~Simulator() {
  // The serving thread is joined before the pipe and log are closed, so it never uses a closed
  // descriptor or file; stderr is never closed.
  Stop();
  pty_.Close();
  for (int& fd : stop_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (log_file_ && log_file_ != stderr) std::fclose(log_file_);
}

bool Simulator::Open(std::string* error) {
  // The .VTM file is loaded first, so the layout, description, port and presets below are written
  // over what it set.
  if (!options_.vtm.empty() && !LoadVtmFile(options_.vtm, image_, error)) return false;
  // A module that was given a configuration finds that ring, unless told
  // otherwise; an empty one keeps its demo ring.
  if (options_.actual_given && !options_.actual_from_intended)
    image_.SetActualLayout(options_.actual);
  else if (options_.actual_from_intended || !options_.vtm.empty())
    image_.SetActualLayout(image_.IntendedLayout());
  if (!options_.description.empty()) image_.SetDescription(options_.description);
  // Port 0 leaves the image's own port number.
  if (options_.port_number) image_.SetPortNumber(options_.port_number);
  // Presets are written in command-line order, so where two overlap the later value stands.
  for (const auto& [first, values] : options_.holding_presets)
    for (std::size_t i = 0; i < values.size(); ++i) image_.Set(first + static_cast<int>(i), values[i]);
  for (const auto& [first, values] : options_.input_presets)
    for (std::size_t i = 0; i < values.size(); ++i) image_.SetInput(first + static_cast<int>(i), values[i]);

  if (options_.log == "-") {
    log_file_ = stderr;
  } else if (!options_.log.empty()) {
    log_file_ = std::fopen(options_.log.c_str(), "w");
    if (!log_file_) {
      if (error) *error = "cannot write log " + options_.log + ": " + std::strerror(errno);
      return false;
    }
  }
  log_ = std::make_unique<RequestLog>(log_file_, options_.verbose, options_.keep_log);

  // pipe2's flags apply to both ends: the non-blocking read end lets Stop drain without blocking,
  // and the write end lets RequestStop never block.
  if (pipe2(stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // TCP gets no pseudo-terminal and no engine; DevicePath then reports the listener's endpoint.
  if (options_.protocol == "tcp") {
    modbus_server_ = std::make_unique<modbus::ModbusServer>(image_, log_.get());
    tcp_server_ = std::make_unique<modbus::TcpServer>(*modbus_server_, ModbusOptions(), log_.get());
    return tcp_server_->Listen(options_.modbus.tcp_host, options_.modbus.tcp_port, error);
  }
  if (!pty_.Open(options_.link, error)) return false;
  engine_ = MakeEngine();
  return engine_ != nullptr;
}

std::unique_ptr<ProtocolEngine> Simulator::MakeEngine() {
  // Other line protocols plug in here, each an engine of its own over the
  // same image and log.
  if (options_.protocol == "symax") {
    symax_server_ = std::make_unique<symax::SymaxServer>(image_, log_.get());
    symax::LinkConfig config;
    config.check = options_.check;
    auto link = std::make_unique<symax::SlaveLink>(
        config,
        [server = symax_server_.get()](const symax::Frame& f) { return server->Handle(f); },
        [log = log_.get()](const std::string& text) { log->Event(text); });
    link->SetFaults(options_.faults);
    return link;
  }
  if (options_.protocol == "gateway") {
    gateway::Faults faults = options_.gateway_faults;
    faults.silent = options_.faults.ignore;
    return std::make_unique<gateway::GatewayServer>(image_, log_.get(), faults);
  }
  if (options_.protocol == "rtu" || options_.protocol == "ascii") {
    modbus_server_ = std::make_unique<modbus::ModbusServer>(image_, log_.get());
    return std::make_unique<modbus::SerialSlave>(options_.protocol == "ascii", *modbus_server_, ModbusOptions(),
                                                 options_.pacing, log_.get());
  }
  return nullptr;
}

modbus::Options Simulator::ModbusOptions() const {
  modbus::Options o = options_.modbus;
  // The Modbus count adds to any ignore already in the Modbus options, e.g. --ignore 2 on top of 1
  // gives 3.
  o.ignore += options_.faults.ignore;  // --ignore serves every protocol
  return o;
}

symax::SlaveLink::Counters Simulator::SymaxStats() const {
  // dynamic_cast yields null for any other engine, which then gets all-zero counters.
  if (const auto* link = dynamic_cast<const symax::SlaveLink*>(engine_.get())) return link->Stats();
  return {};
}

std::deque<modbus::RequestTiming> Simulator::ModbusRequestTimings() const {
  if (const auto* slave = dynamic_cast<const modbus::SerialSlave*>(engine_.get())) return slave->Timings();
  return {};
}

std::int64_t Simulator::ModbusByteUs() const {
  if (const auto* slave = dynamic_cast<const modbus::SerialSlave*>(engine_.get())) return slave->ByteUs();
  return 0;
}

int Simulator::Serve() {
  if (tcp_server_) return tcp_server_->Run(stop_pipe_[0]);
  // Serve returns -1 without a working Open, since no engine exists then.
  if (!engine_) return -1;
  LineDriver driver(pty_.MasterFd(), *engine_, options_.pacing);
  return driver.Run(stop_pipe_[0]);
}

void Simulator::RequestStop() {
  if (stop_pipe_[1] >= 0) {
    const char c = 1;
    // The result is not needed: if the write fails on a full pipe, a stop byte is already waiting
    // there.
    [[maybe_unused]] ssize_t n = write(stop_pipe_[1], &c, 1);
  }
}

bool Simulator::Start() {
  // Refuses to start before a successful Open or while a serving thread is still running.
  if ((!engine_ && !tcp_server_) || thread_.joinable()) return false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void Simulator::Stop() {
  if (!thread_.joinable()) return;
  RequestStop();
  thread_.join();
  // Drain the stop byte so the simulator can be started again.
  char c;
  // The read end is non-blocking, so read returns -1 once the pipe is empty and the loop ends.
  while (read(stop_pipe_[0], &c, 1) > 0) {
  }
}

}  // namespace vantsim
