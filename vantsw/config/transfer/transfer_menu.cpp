#include "vantsw/config/transfer/transfer_menu.h"

#include "vantsw/comm/setup/setup_state.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/transfer/transfer.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {

namespace {

void ShowLinkError(LinkHandle* link) {
  // The text comes from the link and may hold anything: never a format.
  ErrorMessage("%s", LinkLastError(link));
}

}  // namespace

void SendMemoryToMaster(LinkHandle* link, ModuleConfig& cfg) {
  Popup* popup = PopupOpen(10, 20, 12, 58, "SEND OFFLINE TO VANT");
  if (!SendConfig(link, cfg)) ShowLinkError(link);
  PopupClose(&popup);
}

void FetchMemoryFromMaster(LinkHandle* link, ModuleConfig& cfg) {
  Popup* popup = PopupOpen(10, 20, 12, 58, "FETCH OFFLINE FROM VANT");
  PutText("Reading...", 11, 22, 0, ' ', 0);
  if (!FetchConfig(link, cfg)) ShowLinkError(link);
  PopupClose(&popup);
}

void SendMemoryToMaster() { SendMemoryToMaster(CurrentLink(), TheConfig().working); }

void FetchMemoryFromMaster() { FetchMemoryFromMaster(CurrentLink(), TheConfig().working); }

}  // namespace vantsw::config
