#pragma once
// One simulated module: its register image, its request log, the protocol
// engine that serves them and the pseudo-terminal it listens on. main()
// runs it in the foreground; tests run it on a thread of its own.

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "vantsim/protocol_engine.h"
#include "vantsim/pty_line.h"
#include "vantsim/register_image.h"
#include "vantsim/request_log.h"
#include "vantsim/sim_options.h"
#include "vantsim/modbus/modbus_server.h"
#include "vantsim/modbus/serial_slave.h"
#include "vantsim/modbus/tcp_server.h"
#include "vantsim/symax/slave_link.h"
#include "vantsim/symax/symax_server.h"

namespace vantsim {

class Simulator {
 public:
  explicit Simulator(SimOptions options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Loads the image (file, layout, presets), opens the log and creates the
  // device. On failure nothing is left behind and error says why.
  bool Open(std::string* error);

  // The pseudo-terminal's path, or host:port for Modbus TCP.
  const std::string& DevicePath() const { return tcp_server_ ? tcp_server_->Endpoint() : pty_.DevicePath(); }
  RegisterImage& Image() { return image_; }
  RequestLog& Log() { return *log_; }

  // The Sy/Max line's counters (frames, repeats, bytes); all zero for other
  // protocols. Read them while the simulator is stopped.
  symax::SlaveLink::Counters SymaxStats() const;
  // Modbus RTU and ASCII: when each recent request began and when the line
  // had fallen quiet before it, on the line's clock, and the byte time of
  // that clock; empty for other protocols. Read them while stopped.
  std::deque<modbus::RequestTiming> ModbusRequestTimings() const;
  std::int64_t ModbusByteUs() const;

  // Serves on the calling thread until RequestStop; 0 on a clean stop.
  int Serve();
  // Async-signal-safe: only writes to a pipe.
  void RequestStop();

  // The same on a thread of its own.
  bool Start();
  void Stop();

 private:
  std::unique_ptr<ProtocolEngine> MakeEngine();
  modbus::Options ModbusOptions() const;

  SimOptions options_;
  RegisterImage image_;
  std::FILE* log_file_ = nullptr;
  std::unique_ptr<RequestLog> log_;
  std::unique_ptr<symax::SymaxServer> symax_server_;
  std::unique_ptr<ProtocolEngine> engine_;
  std::unique_ptr<modbus::ModbusServer> modbus_server_;
  std::unique_ptr<modbus::TcpServer> tcp_server_;
  PtyLine pty_;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace vantsim
