// vant_demo_setup: writes a setup file that points vantsw at one serial
// port, so that a simulated module can be tried at once. The port must be
// in the port list vantsw will see (put it in VANT_SERIAL_PORTS), because
// the setup file stores its position in that list, not its name. An
// existing setup file is the user's own and is left as it is.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_record.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: vant_demo_setup PORT [FILE]\n"
        "Writes FILE (default %s) for a Sy/Max link at 9600 baud, even parity,\n"
        "BCC to PORT, which must be in the serial port list (VANT_SERIAL_PORTS).\n"
        "An existing FILE is left unchanged.\n",
        kSetupFileName);
    return argc == 2 ? 0 : 2;
  }
  const std::string port = argv[1];
  const std::string file = argc == 3 ? argv[2] : kSetupFileName;

  struct stat st;
  if (stat(file.c_str(), &st) == 0) {
    std::printf("%s exists: left as it is\n", file.c_str());
    return 0;
  }
  const std::vector<std::string> ports = serial::EnumerateSerialPorts();
  size_t index = 0;
  while (index < ports.size() && ports[index] != port) ++index;
  if (index == ports.size()) {
    std::fprintf(stderr, "vant_demo_setup: %s is not in the serial port list; add it to VANT_SERIAL_PORTS\n",
                 port.c_str());
    return 1;
  }
  SetupRecord record = DefaultSetupRecord();
  record.connection_type = kConnSyMax;
  record.link_port = static_cast<uint16_t>(index);
  if (StoreSetupRecord(file, record) != SetupStore::kOk) {
    std::fprintf(stderr, "vant_demo_setup: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("%s: Sy/Max link to %s (port %zu of the list)\n", file.c_str(), port.c_str(), index + 1);
  return 0;
}
