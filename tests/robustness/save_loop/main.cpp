// Saves one kind of file over and over, alternating two versions, until it
// is killed: the victim of the hard-kill runs.
//
//   robustness_save_loop KIND PATH once A|B   save one version and exit
//   robustness_save_loop KIND PATH loop       A, B, A, B ... forever; prints
//                                             "ready" before the first save
//
// KIND: config (a .VTM file), setup (the setup file), veldt (veldt's
// settings; PATH is the folder used as XDG_CONFIG_HOME).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/config/config_file.h"
#if VANT_WITH_QT
#include <QCoreApplication>

#include "veldt/qt_settings_store.h"
#include "veldt/settings.h"
#endif

namespace {

// The two versions differ in every byte that can differ and in length
// where the format allows, so that a mixture shows.
bool SaveConfig(const std::string& path, bool b) {
  vantsw::config::ModuleConfig cfg;
  cfg.layoutCount = b ? 200 : 3;
  for (auto& word : cfg.layout) word = b ? 0xB1B2 : 0x0A0A;
  cfg.option1 = b ? 0xBBBB : 0xAAAA;
  for (auto& entry : cfg.map) {
    const std::uint16_t w = b ? 0xB0B0 : 0x0A0A;
    entry = {w, w, w, w, static_cast<std::uint16_t>(b ? 11 : 10)};
  }
  return vantsw::config::WriteConfigFile(path, cfg).status == vantsw::config::FileStatus::kOk;
}

bool SaveSetup(const std::string& path, bool b) {
  SetupRecord record;
  record.baud = b ? 15 : 13;
  record.timeout = b ? 900 : 100;
  std::strcpy(record.host, b ? "b.example.net" : "a");
  SetupPaths paths;
  paths.link_port = b ? "/dev/serial/by-id/usb-version-B-adapter-port0" : "/dev/ttyA";
  paths.term_port = b ? "/dev/ttyUSB7" : "";
  return StoreSetupRecord(path, record, paths) == SetupStore::kOk;
}

#if VANT_WITH_QT
bool SaveVeldt(bool b) {
  veldt::QtSettingsStore store;
  veldt::VeldtSettings s;
  s.file_path = b ? "/home/operator/images/version-b/FIRMWARE-B.HEX" : "/a.hex";
  s.port_name = b ? "/dev/serial/by-id/usb-B" : "COM1";
  s.slow = b;
  s.verbose = b;
  s.retries = b ? 9 : 3;
  veldt::SaveSettings(store, s);
  store.Flush();
  return store.IsOpen();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s config|setup|veldt PATH once A|B | loop\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1], path = argv[2], mode = argv[3];
  const bool once = mode == "once";
  bool b = once && argc > 4 && std::string(argv[4]) == "B";
#if VANT_WITH_QT
  if (kind == "veldt") {
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    int qt_argc = 1;
    QCoreApplication app(qt_argc, argv);
    if (!once) std::printf("ready\n"), std::fflush(stdout);
    do {
      if (!SaveVeldt(b)) return 1;
      b = !b;
    } while (!once);
    return 0;
  }
#endif
  bool (*save)(const std::string&, bool) = kind == "config" ? SaveConfig : kind == "setup" ? SaveSetup : nullptr;
  if (!save) {
    std::fprintf(stderr, "%s: unknown kind %s\n", argv[0], kind.c_str());
    return 2;
  }
  if (!once) std::printf("ready\n"), std::fflush(stdout);
  do {
    if (!save(path, b)) return 1;
    b = !b;
  } while (!once);
  return 0;
}
