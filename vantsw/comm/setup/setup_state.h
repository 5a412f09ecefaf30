// Program-wide state of link setup: the setup record, the setup file name,
// the serial port list, the current link, the module description and the
// key-pending flag, in one object that tests reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/setup_record.h"
#include "vantsw/ui/spinner.h"

// The link entry points connection uses. Tests replace them with fakes to
// drive the connect decisions without a port; the program keeps the real
// ones. A null opener means the driver is not built, which connecting
// reports like any failed open.
struct LinkApi {
  LinkHandle* (*open_symax)(const std::string& port, int net_to_net, const LinkRoute& route);
  LinkHandle* (*open_gateway)(const std::string& port, const LinkRoute& route);
  LinkHandle* (*open_modbus_rtu)(const std::string& port, int drop);
  LinkHandle* (*open_modbus_ascii)(const std::string& port, int drop);
  LinkHandle* (*open_modbus_tcp)(const std::string& host, int tcp_port, int drop);
  const char* (*open_last_error)();
  int (*set_parameters)(LinkHandle* h, int baud, int parity, int stop_bits,
                        uint16_t reply_timeout, uint8_t data_bits);
  int (*set_idle_callback)(LinkHandle* h, LinkIdleRoutine routine, std::uintptr_t argument);
  int (*set_options)(LinkHandle* h, int crc, int priority);
  int (*close)(LinkHandle* h);
  int (*read_registers)(LinkHandle* h, int first, int count, uint16_t* values);
  const char* (*last_error)(const LinkHandle* h);
};

// The real link layer.
LinkApi RealLinkApi();

struct SetupState {
  SetupRecord record;
  std::string file_name = kSetupFileName;
  std::vector<std::string> ports;  // the serial port list
  LinkHandle* current_link = nullptr;
  // The identified module, with room for the " Port  n" suffix.
  std::string description;
  // Set by the link idle callback when it put a typed key back: 2 for Esc
  // and the movement keys, 1 for any other key. The register viewer reads
  // and clears it.
  int key_pending = 0;
  Spinner spinner{"|\\-/"};
  LinkApi link = RealLinkApi();
};

SetupState& Setup();
// Fresh state with the default record and the real link layer (tests).
// Does not close a link that is still open.
void SetupReset();

// The current link, or null. One copy for the whole program: code that
// closes the link must do it through CloseCurrentLink, and code that got a
// link elsewhere (the register viewer) hands it over with SetCurrentLink.
inline LinkHandle* CurrentLink() { return Setup().current_link; }
inline void SetCurrentLink(LinkHandle* link) { Setup().current_link = link; }

// Fills the serial port list from the machine (EnumerateSerialPorts).
void FillPortList();
// The name at a port index, or empty when the list has no such entry.
std::string PortName(uint16_t index);

// Makes the error window follow the Trap Errors setting and show the
// current link's error text when it does not trap.
void InstallErrorWindowSources();
