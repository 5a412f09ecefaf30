#pragma once
// A Modbus TCP server for the simulator: listens on one address and port
// (loopback by default), serves one connection at a time with MBAP frames,
// and misbehaves on demand (stale transactions, close or reset halfway).

#include <string>

#include "vantsim/modbus/modbus_server.h"

namespace vantsim::modbus {

class TcpServer {
 public:
  TcpServer(ModbusServer& server, Options options, RequestLog* log) : server_(server), options_(options), log_(log) {}
  ~TcpServer();

  // Binds and listens; port 0 takes a free one. False with error set.
  bool Listen(const std::string& host, int port, std::string* error);
  // "host:port" as a client would connect ("[::1]:5020" for IPv6).
  const std::string& Endpoint() const { return endpoint_; }
  // Serves until stop_fd becomes readable; 0 then.
  int Run(int stop_fd);

 private:
  bool Serve(int fd, int stop_fd);  // false when asked to stop
  ModbusServer& server_;
  Options options_;
  RequestLog* log_;
  int listen_fd_ = -1;
  std::string endpoint_;
};

}  // namespace vantsim::modbus
