// Opening a Modbus TCP link. Its driver (socket, MBAP framing) is not part
// of this build yet: the handle exists so that connecting, the settings and
// identification run through the same code as every other link, and each
// request then reports the driver's absence in the last-error text.
#include <new>

#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_state.h"

LinkHandle* LinkOpenModbusTcp(const std::string& host, int /*tcp_port*/, int unit) {
  LinkHandle* h = new (std::nothrow) LinkHandle;
  if (!h) {
    SetLinkOpenError("Out of memory");
    return nullptr;
  }
  if (host.empty()) {
    delete h;
    SetLinkOpenError("No host given for the Modbus TCP link");
    return nullptr;
  }
  h->link_type = kLinkModbusTcp;
  h->framing_mode = 0;
  h->route.count = static_cast<uint16_t>(unit);
  SetLinkOpenError("");
  return h;
}
