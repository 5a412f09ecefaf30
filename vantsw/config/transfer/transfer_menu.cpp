/*
 * Opens a popup for each transfer, runs the transfer from transfer.h and shows any failure in
 * error windows before closing the popup. The forms without parameters bind the current link and
 * the program's working configuration.
 */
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

int ShowSendFailure(const std::string& error, const std::string& written) {
  int answer = ErrorMessage("%s", error.c_str());
  // The second window appears only when part of the new configuration reached the module, and its
  // answer replaces the first one's.
  if (!written.empty()) answer = ErrorMessage("%s", SendReport{error, written}.PartlyText().c_str());
  return answer;
}

void SendMemoryToMaster(LinkHandle* link, ModuleConfig& cfg) {
  Popup* popup = PopupOpen(10, 20, 12, 58, "SEND OFFLINE TO VANT");
  SendReport report;
  if (!SendConfig(link, cfg, &report)) ShowSendFailure(report.error, report.written);
  PopupClose(&popup);
}

void FetchMemoryFromMaster(LinkHandle* link, ModuleConfig& cfg) {
  Popup* popup = PopupOpen(10, 20, 12, 58, "FETCH OFFLINE FROM VANT");
  // Drawn inside the popup before the blocking fetch starts.
  PutText("Reading...", 11, 22, 0, ' ', 0);
  if (!FetchConfig(link, cfg)) ShowLinkError(link);
  PopupClose(&popup);
}

void SendMemoryToMaster() { SendMemoryToMaster(CurrentLink(), TheConfig().working); }

void FetchMemoryFromMaster() { FetchMemoryFromMaster(CurrentLink(), TheConfig().working); }

}  // namespace vantsw::config
