// Opening the serial links (Sy/Max, gateway, Modbus RTU and ASCII) and
// changing their line settings.
#include <algorithm>
#include <new>
#include <string>

#include "common/serial/open_ports.h"
#include "common/serial/serial_port.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/symax/symax_requests.h"
#include "vantsw/comm/transport/serial_transport.h"
#include "vantsw/ui/terminal_guard.h"

namespace {

// Every serial link open adds this many buffers to the program-wide pool.
constexpr int kBuffersPerLink = 3;

constexpr uint16_t kSyMaxChunk = 2;

bool SerialLinkType(int t) {
  return t == kLinkSyMax || t == kLinkGateway || t == kLinkModbusRtu || t == kLinkModbusAscii;
}

// A device that failed (a USB adapter pulled out) stays failed. Applying
// the settings again -- accepting the link form, reconnecting -- opens the
// path anew with the line settings it had, so that plugging the adapter
// back in is all it takes. The handle, its queues and its state are kept.
bool ReopenFailedPort(LinkHandle* h) {
  if (h->port && !h->port->Failed()) return true;
  serial::LineSettings line = h->port ? h->port->Settings() : h->last_line;
  StopSerialTransport(h);
  {
    std::lock_guard<std::mutex> g(h->io_lock);
    h->stop = false;
  }
  h->last_line = line;
  std::string error;
  std::unique_ptr<serial::SerialPort> port = serial::SerialPort::Open(h->port_path, &error);
  if (port && !port->Configure(line)) {
    error = port->LastError();
    port.reset();
  }
  if (!port) {
    SetLinkError(h, "%s", error.c_str());
    return false;
  }
  h->port = std::move(port);
  if (!StartSerialTransport(h)) {
    h->port.reset();
    SetLinkError(h, "%s", LinkOpenLastError());
    return false;
  }
  return true;
}

}  // namespace

bool ReviveFailedPort(LinkHandle* h) {
  if (!h->port && h->port_path.empty()) return true;  // no serial line
  if (h->port && !h->port->Failed()) return true;
  // While the device is still gone, the words of its failure ("unplugged?")
  // tell the operator more than the open error of the retry.
  const std::string failure = h->port ? h->port->LastError() : std::string();
  if (ReopenFailedPort(h)) return true;
  if (!failure.empty()) SetLinkError(h, "%s", failure.c_str());
  return false;
}

namespace {

// What a link type's handle needs before its reader thread starts: the
// reader hands every byte to the framing of the handle, so a handle still
// in another framing (Sy/Max, which answers DLE ENQ) would treat the first
// bytes of a Modbus line as its own.
struct SerialLinkKind {
  int link_type;
  FramingMode framing_mode;
  bool raw;  // the raw framings write whole frames, Sy/Max in pieces
};

LinkHandle* OpenSerialLink(const std::string& port, bool net_to_net, const LinkRoute& route,
                           const SerialLinkKind& kind) {
  std::string name = serial::NormalizePortName(port);
  std::unique_ptr<LinkHandle> h(new (std::nothrow) LinkHandle);
  if (!h) {
    SetLinkOpenError("Out of memory");
    return nullptr;
  }
  h->link_type = kind.link_type;
  h->framing_mode = kind.framing_mode;
  h->net_to_net = net_to_net ? 1 : 0;
  if (net_to_net) {
    if (!MakeNetToNetRoute(route, &h->route)) {
      SetLinkOpenError("A net-to-net route holds at most 7 drops");
      return nullptr;
    }
  } else {
    h->route = route;
  }
  if (kind.link_type == kLinkGateway) h->gateway.ForgetRoute();
  // Sy/Max writes in pieces of 2: what its transmitter sends next (an
  // acknowledgement amid a frame, one more fill byte or the enquiry) is then
  // decided at most about three characters before it goes on the line. With
  // pieces of 8, an acknowledgement that came back within two characters of
  // our frame could already be too late to stop an enquiry, whose answer
  // then counts as a NAK.
  h->chunk_size = kind.raw ? kIoBufferSize : kSyMaxChunk;

  std::string error;
  h->port_path = name;
  h->port = serial::SerialPort::Open(name, &error);
  if (!h->port) {
    SetLinkOpenError(error.empty() ? "Cannot open " + name : error);
    return nullptr;
  }
  serial::LineSettings s = h->port->Settings();
  s.baud = 9600;
  s.parity = serial::Parity::Even;
  s.parity_check = true;
  s.data_bits = 8;
  s.stop_bits = 1;
  s.cts_flow = true;
  s.xon_xoff = false;
  // The raw framings leave RTS off between frames where the port can do it
  // (RS-485 adapters); Sy/Max keeps it on.
  s.rts = kind.raw ? serial::RtsMode::Toggle : serial::RtsMode::On;
  if (!h->port->Configure(s)) {
    SetLinkOpenError(h->port->LastError());
    return nullptr;
  }
  // A program that ends by a signal (SIGTERM, SIGHUP, Ctrl-C in a script)
  // gives the line back its settings, as LinkClose does.
  SetPortGuard(serial::RestoreOpenPorts);
  // What the device received before we opened it (another program's
  // traffic, a module's last words) is no reply to anything of ours.
  h->port->FlushInput();
  if (!StartSerialTransport(h.get())) return nullptr;
  AddBuffersToPool(kBuffersPerLink);
  SetLinkOpenError("");
  return h.release();
}

}  // namespace

LinkHandle* LinkOpenSerial(const std::string& port, bool net_to_net, const LinkRoute& route, bool raw) {
  return OpenSerialLink(port, net_to_net, route, {kLinkSyMax, FramingMode::kSyMax, raw});
}

LinkHandle* LinkOpenSyMax(const std::string& port, int net_to_net, const LinkRoute& route) {
  return OpenSerialLink(port, net_to_net != 0, route, {kLinkSyMax, FramingMode::kSyMax, false});
}

LinkHandle* LinkOpenGateway(const std::string& port, const LinkRoute& route) {
  return OpenSerialLink(port, false, route, {kLinkGateway, FramingMode::kLine, true});
}

static LinkHandle* OpenModbusSerial(const std::string& port, int drop, int type) {
  // The address is one byte on the line: a larger one would reach another
  // slave.
  if (drop < 0 || drop > 255) {
    SetLinkOpenError("Drop " + std::to_string(drop) + " is outside 0 to 255");
    return nullptr;
  }
  LinkRoute route;
  route.count = static_cast<uint16_t>(drop);
  return OpenSerialLink(port, false, route, {type, FramingForLinkType(type), true});
}

LinkHandle* LinkOpenModbusRtu(const std::string& port, int drop) {
  return OpenModbusSerial(port, drop, kLinkModbusRtu);
}

LinkHandle* LinkOpenModbusAscii(const std::string& port, int drop) {
  return OpenModbusSerial(port, drop, kLinkModbusAscii);
}

int LinkSetParameters(LinkHandle* h, int baud, int parity, int stop_bits, uint16_t reply_timeout,
                      uint8_t data_bits) {
  if (!LinkValid(h)) return 0;
  h->reply_timeout = reply_timeout;
  if (!SerialLinkType(h->link_type) || (!h->port && h->port_path.empty())) return 1;
  if (!ReopenFailedPort(h)) return 0;
  if (baud <= 0) {
    SetLinkError(h, "Illegal baud rate %d", baud);
    return 0;
  }
  serial::LineSettings s = h->port->Settings();
  s.baud = baud;
  switch (parity) {
    case 0:
      s.parity = serial::Parity::None;
      s.parity_check = false;
      break;
    case 1:
      s.parity = serial::Parity::Even;
      s.parity_check = true;
      break;
    case 2:
      s.parity = serial::Parity::Odd;
      s.parity_check = true;
      break;
    case 3:
      s.parity = serial::Parity::Space;
      s.parity_check = true;
      break;
    case 4:
      s.parity = serial::Parity::Mark;
      s.parity_check = true;
      break;
    default:
      break;  // parity as it was
  }
  s.data_bits = data_bits;
  s.stop_bits = stop_bits == 2 ? 2 : 1;
  if (!h->port->Configure(s)) {
    SetLinkError(h, "%s", h->port->LastError().c_str());
    return 0;
  }
  return 1;
}
