// Turning the setup record into the current link.
#include <string>

#include "vantsw/comm/link_handle.h"
#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/comm/setup/record_link.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {

// Why the open failed, when the link layer could say: a Linux user needs to
// know about a busy port or the dialout group, not only that it failed.
void ShowOpenFailure(const char* reason) {
  if (reason && *reason) ErrorMessage("%s", reason);
  ErrorWindow("Unable to establish link.");
}

LinkHandle* OpenFromRecord(SetupState& s) {
  SetupRecord& r = s.record;
  const LinkApi& api = s.link;
  auto line = [](const char* format, const std::string& name) {
    // Cut to the popup: a long device path must not spill over its frame,
    // where closing the popup would not clean it up.
    WinPrintf(format, 5, 3, 37, ' ', 0, name.c_str());
    UpdateScreen();  // opening may take a while: say what it is waiting for
  };
  // Connecting over TCP may take seconds: the spinner turns and Esc gives up.
  if (r.connection_type == kConnModbusTcp) LinkSetOpenIdleCallback(LinkIdleCallback, 0);
  std::string why;
  LinkHandle* link = OpenRecordLink(r, PortName(r.link_port), api, line, &why);
  if (link) {
    if (api.set_idle_callback) api.set_idle_callback(link, LinkIdleCallback, 0);
    return link;
  }
  ShowOpenFailure(why.c_str());
  return nullptr;
}

}  // namespace

LinkHandle* ConnectLink() {
  SetupState& s = Setup();
  Popup* popup = PopupOpen(4, 1, 6, 40, "ATTEMPTING TO CONNECT");
  if (s.ports.empty()) FillPortList();
  if (!s.current_link) {
    s.current_link = OpenFromRecord(s);
    if (!s.current_link) {
      PopupClose(&popup);
      return nullptr;
    }
  }
  std::string why;
  if (!ApplyRecordSettings(s.current_link, s.record, s.link, &why)) ErrorMessage("%s", why.c_str());
  PopupClose(&popup);
  return s.current_link;
}

void CloseCurrentLink() {
  SetupState& s = Setup();
  if (!s.current_link) return;
  if (s.link.close) s.link.close(s.current_link);
  s.current_link = nullptr;
}
