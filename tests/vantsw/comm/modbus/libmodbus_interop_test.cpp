// Checked from the other side: our master against a libmodbus server (TCP
// on loopback, RTU over a pseudo-terminal pair), and libmodbus's client
// against the simulator (TCP and RTU), for functions 3, 4 and 16 with
// exception replies.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty_cable.h"
#include "common/serial/pty.h"
#include "vantsim/sim_options.h"
#include "vantsim/simulator.h"
#include "vantsw/comm/link.h"

namespace {

int FreePort() {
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

// Holding registers 0..99 hold 1000 + address, input registers 0..99 hold
// 2000 + address; anything beyond is an illegal data address.
modbus_mapping_t* MakeMapping() {
  modbus_mapping_t* m = modbus_mapping_new(0, 0, 100, 100);
  for (int i = 0; i < 100; ++i) {
    m->tab_registers[i] = static_cast<uint16_t>(1000 + i);
    m->tab_input_registers[i] = static_cast<uint16_t>(2000 + i);
  }
  return m;
}

// The same requests over any of our links to a libmodbus server.
// Success is 1 on TCP and the count on serial links.
void ExerciseOurMaster(LinkHandle* h, bool tcp) {
  auto ok = [tcp](int count) { return tcp ? 1 : count; };
  uint16_t v[10] = {};
  ASSERT_EQ(LinkReadRegisters(h, 1, 10, v), ok(10)) << LinkLastError(h);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], 1000 + i);
  ASSERT_EQ(LinkReadInputRegisters(h, 0, 91, 10, v), ok(10)) << LinkLastError(h);
  EXPECT_EQ(v[9], 2099);
  const uint16_t w[3] = {0xBEEF, 0, 0xFFFF};
  ASSERT_EQ(LinkWriteRegisters(h, 51, 3, w), ok(3)) << LinkLastError(h);
  ASSERT_EQ(LinkReadRegisters(h, 50, 5, v), ok(5)) << LinkLastError(h);
  EXPECT_EQ(v[0], 1049);
  EXPECT_EQ(v[1], 0xBEEF);
  EXPECT_EQ(v[3], 0xFFFF);
  EXPECT_EQ(v[4], 1053);
  EXPECT_EQ(LinkReadRegisters(h, 96, 10, v), 0);  // runs past register 100
}

TEST(OurMasterAgainstLibmodbusTest, Tcp) {
  const int port = FreePort();
  modbus_t* server = modbus_new_tcp("127.0.0.1", port);
  ASSERT_NE(server, nullptr);
  const int listen_fd = modbus_tcp_listen(server, 1);
  ASSERT_GE(listen_fd, 0);
  modbus_mapping_t* map = MakeMapping();
  std::thread serve([&] {
    int fd = listen_fd;
    if (modbus_tcp_accept(server, &fd) < 0) return;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
      const int n = modbus_receive(server, query);
      if (n > 0) modbus_reply(server, query, n, map);
      else if (n < 0) break;  // the client went away
    }
  });
  LinkHandle* h = LinkOpenModbusTcp("127.0.0.1", port, 1);
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  ExerciseOurMaster(h, true);
  EXPECT_STREQ(LinkLastError(h), "ILLEGAL DATA ADDRESS");
  LinkClose(h);
  serve.join();
  close(listen_fd);
  modbus_mapping_free(map);
  modbus_free(server);
}


// libmodbus's RTU server on one end of a pseudo-terminal cable, serving
// until the test ends.
class LibmodbusRtuServer {
 public:
  explicit LibmodbusRtuServer(const std::string& path) : map_(MakeMapping()) {
    ctx_ = modbus_new_rtu(path.c_str(), 19200, 'E', 8, 1);
    if (!ctx_) return;
    modbus_set_slave(ctx_, 9);
    // The wait for a request ends now and then, so that the server sees
    // the end of the test.
    modbus_set_indication_timeout(ctx_, 0, 200000);
    connected_ = modbus_connect(ctx_) == 0;
  }
  ~LibmodbusRtuServer() {
    done_ = true;
    if (serve_.joinable()) serve_.join();
    if (connected_) modbus_close(ctx_);
    modbus_mapping_free(map_);
    if (ctx_) modbus_free(ctx_);
  }
  bool Connected() const { return connected_; }
  void Start() {
    serve_ = std::thread([this] {
      uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!done_) {
        const int n = modbus_receive(ctx_, query);
        if (n > 0) modbus_reply(ctx_, query, n, map_);
      }
    });
  }

 private:
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_;
  bool connected_ = false;
  std::atomic<bool> done_{false};
  std::thread serve_;
};

// Keeps every core busy while it lives, as a field engineer's laptop is.
class BusyCores {
 public:
  BusyCores() {
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!stop_) spin = spin + 1;
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

TEST(OurMasterAgainstLibmodbusTest, RtuOverAPseudoTerminalPair) {
  PtyCable cable;
  LibmodbusRtuServer server(cable.B());
  ASSERT_TRUE(server.Connected()) << modbus_strerror(errno);
  server.Start();
  LinkHandle* h = LinkOpenModbusRtu(cable.A(), 9);
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(h, 19200, 1, 1, 300, 8), 1);
  ExerciseOurMaster(h, false);
  EXPECT_STREQ(LinkLastError(h), "Modbus error reply 2 ILLEGAL DATA ADDRESS");
  LinkClose(h);
}

// On a busy machine the reader thread runs late: a reply that follows our
// request quickly once met a receiver still skipping to the silence after
// the previous reply, and every request after the first could be lost.
TEST(OurMasterAgainstLibmodbusTest, RtuRequestsFollowingEachOtherOnBusyCores) {
  PtyCable cable;
  LibmodbusRtuServer server(cable.B());
  ASSERT_TRUE(server.Connected()) << modbus_strerror(errno);
  server.Start();
  LinkHandle* h = LinkOpenModbusRtu(cable.A(), 9);
  ASSERT_NE(h, nullptr) << LinkOpenLastError();
  ASSERT_EQ(LinkSetParameters(h, 19200, 1, 1, 300, 8), 1);
  int failures = 0;
  {
    BusyCores busy;
    for (int i = 0; i < 60; ++i) {
      SCOPED_TRACE(i);
      uint16_t v[4] = {};
      const bool input = i % 2 == 1;
      const int first = 1 + i % 90;
      const int got = input ? LinkReadInputRegisters(h, 0, first, 4, v) : LinkReadRegisters(h, first, 4, v);
      if (got != 4) {
        ++failures;
        ADD_FAILURE() << LinkLastError(h);
        continue;
      }
      EXPECT_EQ(v[0], (input ? 2000 : 1000) + first - 1);
    }
  }
  EXPECT_EQ(failures, 0);
  LinkClose(h);
}

// libmodbus's client against the simulator.
class LibmodbusAgainstSimTest : public ::testing::Test {
 protected:
  void StartSim(const std::string& protocol) {
    vantsim::SimOptions o;
    o.protocol = protocol;
    o.pacing.fast = true;
    o.keep_log = true;
    o.holding_presets.push_back({1025, {11, 22, 33}});
    o.input_presets.push_back({5, {55}});
    sim = std::make_unique<vantsim::Simulator>(o);
    std::string error;
    ASSERT_TRUE(sim->Open(&error)) << error;
    ASSERT_TRUE(sim->Start());
  }
  void TearDown() override {
    if (ctx) {
      modbus_close(ctx);
      modbus_free(ctx);
    }
    if (sim) sim->Stop();
  }
  void Exercise() {
    uint16_t v[3] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 1024, 3, v), 3) << modbus_strerror(errno);
    EXPECT_EQ(v[0], 11);
    EXPECT_EQ(v[2], 33);
    ASSERT_EQ(modbus_read_input_registers(ctx, 4, 1, v), 1) << modbus_strerror(errno);
    EXPECT_EQ(v[0], 55);
    const uint16_t w[2] = {0x1234, 0x5678};
    ASSERT_EQ(modbus_write_registers(ctx, 2048, 2, w), 2) << modbus_strerror(errno);
    EXPECT_EQ(sim->Image().Get(2049), 0x1234);
    EXPECT_EQ(sim->Image().Get(2050), 0x5678);
    EXPECT_EQ(modbus_read_registers(ctx, 16383, 2, v), -1);  // past the last register
    EXPECT_EQ(errno, EMBXILADD);
    const auto lines = sim->Log().Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "READ 1025 3");
    EXPECT_EQ(lines[1], "READIN 5 1");
    EXPECT_EQ(lines[2], "WRITE 2049 2");
  }
  std::unique_ptr<vantsim::Simulator> sim;
  modbus_t* ctx = nullptr;
};

TEST_F(LibmodbusAgainstSimTest, Tcp) {
  StartSim("tcp");
  const std::string endpoint = sim->DevicePath();
  const size_t colon = endpoint.rfind(':');
  ctx = modbus_new_tcp(endpoint.substr(0, colon).c_str(), std::stoi(endpoint.substr(colon + 1)));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  Exercise();
}

TEST_F(LibmodbusAgainstSimTest, Rtu) {
  StartSim("rtu");
  ctx = modbus_new_rtu(sim->DevicePath().c_str(), 9600, 'E', 8, 1);
  ASSERT_NE(ctx, nullptr);
  modbus_set_slave(ctx, 1);
  modbus_set_response_timeout(ctx, 5, 0);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  Exercise();
}

}  // namespace
