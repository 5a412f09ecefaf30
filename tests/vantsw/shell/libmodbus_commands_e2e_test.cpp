// The register and transfer commands of the real vantsw program against a
// Modbus server we did not write (libmodbus's, TCP on loopback and RTU over
// a pair of pseudo-terminals): reads and writes both ways, requests split
// where libmodbus enforces the protocol's limits, and --send refusing a
// server that does not identify as a VANT unless --force is given.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty_cable.h"
#include "common/serial/pty.h"
#include "script_run.h"
#include "vantsw/config/config_file.h"
#include "vantsw/config/transfer/transfer.h"

namespace {

using namespace script_run;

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


// A libmodbus server on its own thread. Holding registers 1..8200 (the
// configuration and the identification registers, all zero: no VANT
// signature) start at 0 except 1..100, which hold 1000 + n - 1; input
// registers 1..100 hold 2000 + n - 1. Registers are numbered from 1 here,
// as vantsw numbers them.
class LibmodbusServer {
 public:
  static constexpr int kHolding = 8200;

  explicit LibmodbusServer(modbus_t* ctx) : ctx_(ctx), map_(modbus_mapping_new(0, 0, kHolding, 100)) {
    for (int i = 0; i < 100; ++i) {
      map_->tab_registers[i] = static_cast<uint16_t>(1000 + i);
      map_->tab_input_registers[i] = static_cast<uint16_t>(2000 + i);
    }
  }
  ~LibmodbusServer() {
    stop_ = true;
    if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);  // wakes the accept
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
    modbus_close(ctx_);
    modbus_mapping_free(map_);
    modbus_free(ctx_);
  }

  // Serves one connection after the other, one per vantsw run.
  void ServeTcp() {
    listen_fd_ = modbus_tcp_listen(ctx_, 1);
    ASSERT_GE(listen_fd_, 0);
    thread_ = std::thread([this] {
      while (!stop_) {
        int fd = listen_fd_;
        if (modbus_tcp_accept(ctx_, &fd) < 0) return;
        while (Serve() >= 0) {
        }
        modbus_close(ctx_);
      }
    });
  }

  void ServeRtu() {
    modbus_set_slave(ctx_, 1);
    ASSERT_EQ(modbus_connect(ctx_), 0) << modbus_strerror(errno);
    modbus_set_indication_timeout(ctx_, 0, 100000);  // looks at stop_ now and then
    thread_ = std::thread([this] {
      while (!stop_) Serve();
    });
  }

  uint16_t Holding(int reg) {
    std::lock_guard<std::mutex> g(lock_);
    return map_->tab_registers[reg - 1];
  }
  void SetHolding(int reg, uint16_t v) {
    std::lock_guard<std::mutex> g(lock_);
    map_->tab_registers[reg - 1] = v;
  }
  // Requests served, as "function first count" (first from 1).
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
  }

 private:
  int Serve() {
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int n = modbus_receive(ctx_, query);
    if (n > 0) {
      const int h = modbus_get_header_length(ctx_);
      std::lock_guard<std::mutex> g(lock_);
      requests_.push_back(std::to_string(query[h]) + " " + std::to_string((query[h + 1] << 8 | query[h + 2]) + 1) +
                          " " + std::to_string(query[h + 3] << 8 | query[h + 4]));
      modbus_reply(ctx_, query, n, map_);
    }
    return n;
  }

  modbus_t* ctx_;
  modbus_mapping_t* map_;
  int listen_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

class LibmodbusCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vant-mbcmd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    server.reset();
    cable.reset();
    fs::remove_all(dir);
  }

  void StartTcp() {
    const int port = FreePort();
    server = std::make_unique<LibmodbusServer>(modbus_new_tcp("127.0.0.1", port));
    server->ServeTcp();
    ASSERT_EQ(StoreSetupRecord((dir / "LINK.STP").string(),
                               LinkRecord(kConnModbusTcp, "127.0.0.1:" + std::to_string(port))),
              SetupStore::kOk);
  }
  void StartRtu() {
    cable = std::make_unique<PtyCable>();
    tty = cable->A();
    server = std::make_unique<LibmodbusServer>(modbus_new_rtu(cable->B().c_str(), 9600, 'E', 8, 1));
    server->ServeRtu();
    ASSERT_EQ(StoreSetupRecord((dir / "LINK.STP").string(), LinkRecord(kConnModbusRtu, tty)), SetupStore::kOk);
  }

  Outcome Run(const std::string& arguments) { return Vantsw(dir, tty, "--setup LINK.STP " + arguments); }

  fs::path dir;
  std::string tty = "/nonexistent";
  std::unique_ptr<PtyCable> cable;
  std::unique_ptr<LibmodbusServer> server;
};

std::string Values(int n, int from) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(from + i);
  return s;
}

// Both directions on one link: values read as the server holds them, values
// written as the server then holds them, and the server's refusal.
void ReadsAndWrites(LibmodbusServer& server, const std::function<Outcome(const std::string&)>& run) {
  Outcome r = run("--read 1:3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 1000\n2 1001\n3 1002\n");
  r = run("--read 3x100 --hex");
  EXPECT_EQ(r.out, "100 0x0833\n");  // 2099
  r = run("--write 51=0xBEEF,-1,0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(server.Holding(51), 0xBEEF);
  EXPECT_EQ(server.Holding(52), 0xFFFF);
  EXPECT_EQ(server.Holding(53), 0);
  EXPECT_EQ(server.Holding(54), 1053);
  r = run("--read 8199:5");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, "ILLEGAL DATA ADDRESS")) << r.err;
}

TEST_F(LibmodbusCommandTest, TcpBothWays) {
  StartTcp();
  ReadsAndWrites(*server, [this](const std::string& a) { return Run(a); });
}

TEST_F(LibmodbusCommandTest, RtuBothWays) {
  StartRtu();
  ReadsAndWrites(*server, [this](const std::string& a) { return Run(a); });
}

TEST_F(LibmodbusCommandTest, LongRunsAreSplitWithinTheProtocolsLimits) {
  // libmodbus refuses a read of more than 125 registers and a write of more
  // than 123 with ILLEGAL DATA VALUE.
  StartTcp();
  Outcome r = Run("--write 200=" + Values(250, 1));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(server->Holding(200), 1);
  EXPECT_EQ(server->Holding(449), 250);
  r = Run("--read 200:250");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "\n322 123\n323 124\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n449 250\n")) << r.out;
  EXPECT_EQ(server->Requests(), (std::vector<std::string>{"16 200 123", "16 323 123", "16 446 4", "3 200 125",
                                                          "3 325 125"}));
}

TEST_F(LibmodbusCommandTest, SendNeedsAVantOrForce) {
  StartTcp();
  vantsw::config::ModuleConfig cfg = vantsw::config::DefaultConfig();
  cfg.option1 = 0x0011;
  cfg.layoutCount = 2;
  cfg.layout[0] = 0x0102;
  cfg.layout[1] = 0x0101;
  cfg.map[0] = vantsw::config::MapEntry{10, 800, 4, 0, 0};
  ASSERT_EQ(vantsw::config::WriteConfigFile((dir / "NEW.VTM").string(), cfg).status,
            vantsw::config::FileStatus::kOk);

  Outcome r = Run("--send NEW.VTM");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, "the module gives no identification, so it may not be a VANT (--force sends all the same)"))
      << r.err;
  for (const std::string& request : server->Requests()) EXPECT_NE(request.substr(0, 3), "16 ") << request;

  r = Run("--force --send NEW.VTM");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(server->Holding(vantsw::config::kRegOptions), 0x0011);
  EXPECT_EQ(server->Holding(vantsw::config::kRegLayoutCount), 2);

  // What was sent reads back equal; a change on the server shows as a diff.
  r = Run("--verify NEW.VTM");
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  server->SetHolding(vantsw::config::kRegLayout + 1, 0x0233);
  r = Run("--verify NEW.VTM");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\n-device +0x01 .*\n\\+device +0x33 "))) << r.out;
}

}  // namespace
