/*
 * Keeps the one program-wide SetupState in a function-local static, which is built on first use.
 * SetupReset replaces the whole object. Port names and the error window read that state through
 * Setup(). RealLinkApi fills the function table that a new SetupState holds by default.
 */
#include "vantsw/comm/setup/setup_state.h"

#include "common/serial/serial_port.h"
#include "vantsw/ui/error_window.h"

LinkApi RealLinkApi() {
  LinkApi api{};
  api.open_symax = LinkOpenSyMax;
  api.open_gateway = LinkOpenGateway;
  api.open_modbus_rtu = LinkOpenModbusRtu;
  api.open_modbus_ascii = LinkOpenModbusAscii;
  api.open_modbus_tcp = LinkOpenModbusTcp;
  api.open_last_error = LinkOpenLastError;
  api.set_parameters = LinkSetParameters;
  api.set_idle_callback = LinkSetIdleCallback;
  api.set_options = LinkSetOptions;
  api.close = LinkClose;
  api.read_registers = LinkReadRegisters;
  api.last_error = LinkLastError;
  return api;
}

SetupState& Setup() {
  // This object is constructed on the first call; every later call returns the same object.
  static SetupState state;
  return state;
}

// Any open link pointer is dropped here without being closed.
void SetupReset() { Setup() = SetupState{}; }

void FillPortList() { Setup().ports = serial::EnumerateSerialPorts(); }

std::string PortName(uint16_t index) {
  const std::vector<std::string>& ports = Setup().ports;
  // An out-of-range index gives an empty name, and StoreSetupRecord does not write empty paths.
  return index < ports.size() ? ports[index] : std::string();
}

void InstallErrorWindowSources() {
  ErrorWindowSources& sources = ErrorSources();
  // A stored 0 means YES, so the source returns 1 while errors are trapped.
  sources.trapErrors = [] { return Setup().record.trap_errors == 0 ? 1 : 0; };
}
