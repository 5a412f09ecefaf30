// The menu table of vantsw: which function each selection code runs, with
// the copies between the memory copy and the working copy that each item
// calls for, and the link and identity checks before functions that talk
// to the module.
#include "vantsw/shell/install_actions.h"

#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/config/config_state.h"
#include "vantsw/config/editors/config_screen.h"
#include "vantsw/config/offline_menu.h"
#include "vantsw/config/print_config_screen.h"
#include "vantsw/config/statistics_view.h"
#include "vantsw/config/transfer/link_module.h"
#include "vantsw/config/transfer/transfer_menu.h"
#include "vantsw/shell/menu_tree.h"
#include "vantsw/shell/module_access.h"
#include "vantsw/shell/shell_state.h"
#include "vantsw/tools/firmware_download.h"
#include "vantsw/tools/register_viewer.h"
#include "vantsw/tools/terminal.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/print/print_screen.h"

namespace {

using vantsw::config::TheConfig;

constexpr const char* kModel = "VANT";

// The module as the editors and printouts see it: the current link at each
// call, so that a link replaced by F9 of the configuration screen is the
// one used next.
class CurrentModule : public vantsw::config::LinkModule {
 public:
  void ChangeCommSetup() override { ConfigureThisComputer(); }
};

void OnlineEdit() {
  if (!EnsureModule(kModel)) return;
  CurrentModule module;
  vantsw::config::RunConfigScreen(TheConfig(), true, &module);
}

void OnlinePrintLayout() {
  if (!EnsureModule(kModel)) return;
  CurrentModule module;
  vantsw::config::PrintActualLayoutScreen(&module);
}

void SendMemory() {
  if (!EnsureModule(kModel)) return;
  TheConfig().MemoryToWorking();
  vantsw::config::SendMemoryToMaster();
}

void FetchMemory() {
  if (!EnsureModule(kModel)) return;
  // The fetch fills every part of the record it transfers and leaves the
  // working copy alone when it fails. Starting from the memory copy makes
  // a failed fetch leave the memory copy as it was, instead of replacing
  // it with whatever an earlier online session left in the working copy.
  TheConfig().MemoryToWorking();
  vantsw::config::FetchMemoryFromMaster();
  TheConfig().WorkingToMemory();
}

// The download borrows the link's serial port, so only the connections on
// a COM: port (Sy/Max, net-to-net, gateway) have one to lend.
void DownloadFirmware() {
  if (!EnsureLink()) return;
  if (Setup().record.connection_type > kConnGateway) {
    ErrorWindow("Connection must be COM: port");
    return;
  }
  DownloadFirmwareCommand();
  if (!CurrentLink()) ConnectLink();
}

void ViewRegisters() {
  // Any module will do: the viewer shows registers, not a configuration.
  if (!EnsureModule("")) return;
  SetCurrentLink(vantsw::tools::RunRegisterViewer(8192));
}

void ViewStatistics() {
  if (!EnsureModule(kModel)) return;
  vantsw::config::RunStatisticsView();
}

}  // namespace

void InstallVantswActions() {
  ShellState& shell = Shell();
  // Reading the setup file makes F1 print the screen from then on.
  SetPrintScreenRoutine(PrintScreen);
  shell.readSetupAndConnect = [] { ReadSetupFile(kSetupFileName); };
  shell.resetConfiguration = [] { vantsw::config::ResetConfiguration(); };
  shell.closeCurrentLink = [] { CloseCurrentLink(); };
  shell.configChanged = &TheConfig().configChanged;
  // The error window follows the Trap Errors setting and shows the link's
  // error text from the first moment, also before the setup file is read.
  InstallErrorWindowSources();

  RegisterMenuAction(kOnlineEdit, OnlineEdit);
  RegisterMenuAction(kOnlinePrintLayout, OnlinePrintLayout);

  RegisterMenuAction(kOfflineRead, [] { vantsw::config::ReadFromDiskToMemory(); });
  RegisterMenuAction(kOfflineWrite, vantsw::config::WriteFromMemoryToDisk);
  RegisterMenuAction(kOfflineEdit, vantsw::config::EditConfigurationInMemory);
  RegisterMenuAction(kOfflineSend, SendMemory);
  RegisterMenuAction(kOfflineFetch, FetchMemory);
  RegisterMenuAction(kOfflinePrint, vantsw::config::PrintConfigurationInMemory);
  RegisterMenuAction(kOfflineDelete, vantsw::config::DeleteConfigurationFile);
  RegisterMenuAction(kOfflineOptimize, vantsw::config::OptimizeMapInMemory);

  RegisterMenuAction(kUtilityDownload, DownloadFirmware);
  RegisterMenuAction(kUtilityTerminal, [] { SetCurrentLink(RunTerminal()); });
  RegisterMenuAction(kUtilityViewRegisters, ViewRegisters);
  RegisterMenuAction(kUtilityStatistics, ViewStatistics);

  RegisterMenuAction(kSetupComms, [] { ConfigureThisComputer(); });
  RegisterMenuAction(kSetupTerminal, [] { ConfigureTerminal(1); });
  RegisterMenuAction(kSetupRegisterViewer, [] { ConfigureRegisterViewer(1); });
}
