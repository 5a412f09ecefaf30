// Start-up from the setup file, and saving it.
#include <filesystem>
#include <system_error>

#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/menu.h"

namespace {
PrintScreenRoutine g_print_screen = nullptr;

// The file picker changes the working directory; the setup is saved where
// it was read, not wherever the operator last browsed to.
std::string Absolute(const std::string& name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(name, ec);
  return ec ? name : p.lexically_normal().string();
}
}  // namespace

void SetPrintScreenRoutine(PrintScreenRoutine routine) { g_print_screen = routine; }

LinkHandle* ReadSetupFile(const std::string& file_name) {
  SetupState& s = Setup();
  // Normally there is no link yet; a second start-up must not lose one.
  CloseCurrentLink();
  s.file_name = Absolute(file_name);
  InstallErrorWindowSources();
  FillPortList();
  s.record = SetupRecord{};

  SetupRecord loaded;
  SetupPaths paths;
  switch (LoadSetupRecord(file_name, &loaded, &paths)) {
    case SetupLoad::kOk: {
      s.record = loaded;
      // The device chosen wins over its old place in the list, which moves
      // when an adapter is plugged in. A device that has gone is said so:
      // the index would now name some other device.
      const bool serial_link = s.record.connection_type >= kConnSyMax &&
                               s.record.connection_type <= kConnModbusAscii;
      const SavedPort link_port =
          FindSavedPort(paths.link_port, &s.ports, &s.record.link_port, serial::kMaxSerialPorts);
      if (FindSavedPort(paths.term_port, &s.ports, &s.record.term_port, serial::kMaxSerialPorts) ==
          SavedPort::kGone)
        ErrorMessage("The saved terminal port %s is not present.", paths.term_port.c_str());
      if (serial_link && link_port == SavedPort::kGone) {
        ErrorMessage("The saved link port %s is not present.", paths.link_port.c_str());
        ConfigureThisComputer();
        break;
      }
      // Only a serial link needs its port in the list: a Modbus TCP link on
      // a machine without serial ports connects all the same.
      if (s.record.link_port < s.ports.size() || s.record.connection_type == kConnModbusTcp ||
          s.record.connection_type == kConnNone) {
        ConnectLink();
      } else {
        ErrorWindow("The saved link is not in current choices.");
        ConfigureThisComputer();
      }
      break;
    }
    case SetupLoad::kShort:
      s.record = DefaultSetupRecord();
      ErrorWindow("Can't read setup file. Use SETUP to change it");
      ConfigureThisComputer();
      break;
    case SetupLoad::kMissing:
      s.record = DefaultSetupRecord();
      ErrorWindow("Can't locate setup file.");
      ConfigureThisComputer();
      break;
  }
  if (g_print_screen) AddHotKey(kKeyF1, g_print_screen);
  return s.current_link;
}

void SaveSetup() {
  SetupState& s = Setup();
  if (!Confirm("Write setup to startup file?")) return;
  // The devices themselves, too: their places in the list may change.
  const SetupPaths paths{PortName(s.record.link_port), PortName(s.record.term_port)};
  switch (StoreSetupRecord(s.file_name, s.record, paths)) {
    case SetupStore::kOk: break;
    case SetupStore::kOpenFailed: ErrorWindow("Can't open setup file"); break;
    case SetupStore::kWriteFailed: ErrorWindow("Can't save setup file"); break;
  }
}
