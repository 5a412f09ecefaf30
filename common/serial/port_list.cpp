// The list of serial ports offered in the setup forms.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/serial/serial_port.h"

namespace serial {
namespace {

namespace fs = std::filesystem;

// ttyS10 after ttyS9: compare the numeric tail as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t i = s.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
    long n = i < s.size() ? std::strtol(s.c_str() + i, nullptr, 10) : -1;
    return std::make_pair(s.substr(0, i), n);
  };
  return split(a) < split(b);
}

std::vector<std::string> NamesWithPrefix(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Most machines have ttyS0..ttyS31 nodes whatever hardware they have. A real
// one has a driver and a UART type other than 0 ("unknown"); sysfs tells us
// without opening the port, which could hang or toggle modem lines.
bool IsRealTtyS(const std::string& sys_class_tty, const std::string& name) {
  std::string base = sys_class_tty + "/" + name;
  std::error_code ec;
  if (!fs::exists(base + "/device/driver", ec)) return false;
  std::ifstream type(base + "/type");
  int value = -1;
  if (type >> value) return value != 0;
  return true;
}

}  // namespace

std::vector<std::string> EnumerateSerialPorts(const PortScanRoots& roots) {
  std::vector<std::string> ports;
  auto add = [&ports](const std::string& path) {
    if (path.empty() || ports.size() >= kMaxSerialPorts) return;
    if (std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
  };

  for (const std::string& name : NamesWithPrefix(roots.sys_class_tty, "ttyS")) {
    std::string dev = roots.dev + "/" + name;
    if (IsCharDevice(dev) && IsRealTtyS(roots.sys_class_tty, name)) add(dev);
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (const std::string& name : NamesWithPrefix(roots.dev, prefix))
      if (IsCharDevice(roots.dev + "/" + name)) add(roots.dev + "/" + name);

  // Stable names that survive replugging, listed beside the kernel's names.
  std::string by_id = roots.dev + "/serial/by-id";
  std::vector<std::string> links;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(by_id, ec))
    links.push_back(entry.path().string());
  std::sort(links.begin(), links.end());
  for (const std::string& link : links) add(link);

  // Extra paths from the user, typically a simulator's pseudo-terminal.
  // Listed whether or not they exist now: the simulator may start later.
  const char* env = roots.env_list ? roots.env_list : std::getenv("VANT_SERIAL_PORTS");
  if (env) {
    std::string list = env;
    size_t pos = 0;
    while (pos <= list.size()) {
      size_t colon = list.find(':', pos);
      if (colon == std::string::npos) colon = list.size();
      add(list.substr(pos, colon - pos));
      pos = colon + 1;
    }
  }
  return ports;
}

std::vector<std::string> EnumerateSerialPorts() { return EnumerateSerialPorts(PortScanRoots{}); }

std::string NormalizePortName(const std::string& name) {
  // Only "com" followed by digits: a Linux path keeps its case.
  if (name.size() < 4 || name.size() > 6) return name;
  if (std::tolower(static_cast<unsigned char>(name[0])) != 'c' ||
      std::tolower(static_cast<unsigned char>(name[1])) != 'o' ||
      std::tolower(static_cast<unsigned char>(name[2])) != 'm')
    return name;
  for (size_t i = 3; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace serial
