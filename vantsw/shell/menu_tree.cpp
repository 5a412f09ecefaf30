/*
 * Lays out the menu bar as one flat list of titles and items, and fills the dispatch table with
 * the default actions that InstallVantswActions later replaces for the functions that are built.
 */
#include "vantsw/shell/menu_tree.h"

#include "vantsw/shell/shell.h"
#include "vantsw/shell/shell_state.h"

// Each menu is its title, then its items, then a null, and a second null ends the tree. The
// position gives the code: "Send memory to master" is item 4 of menu 2, so 204, and the Quit title
// with no items is 500.
const char* const kMainMenuTree[] = {
    "oNline",
    "Edit configuration",
    "Print actual Interbus-S system layout",
    nullptr,
    "oFfline",
    "Read from disk to memory",
    "Write from memory to disk",
    "Edit configuration in memory",
    "Send memory to master",
    "Fetch memory from master",
    "Print configuration in memory",
    "Delete configuration file",
    "Optimize map",
    "Quit offline functions",
    nullptr,
    "Utility",
    "View registers",
    "view Statistics",
    "Download new firmware to master",
    "BBS terminal emulator",
    nullptr,
    "Setup",
    "Sy/Max communications",
    "Terminal emulator",
    "Register viewer",
    nullptr,
    "Quit",
    nullptr,
    nullptr,
};

void InstallDefaultMenuActions() {
  static const int kPlaceholders[] = {
      kOnlineEdit,      kOnlinePrintLayout, kOfflineRead,          kOfflineWrite,
      kOfflineEdit,     kOfflineSend,       kOfflineFetch,         kOfflinePrint,
      kOfflineDelete,   kOfflineOptimize,   kUtilityViewRegisters, kUtilityStatistics,
      kUtilityDownload, kUtilityTerminal,   kSetupComms,           kSetupTerminal,
      kSetupRegisterViewer,
  };
  for (int code : kPlaceholders) RegisterMenuAction(code, NotAvailable);
  RegisterMenuAction(kOfflineQuitMenu, [] {});
  RegisterMenuAction(kQuit, [] { Shell().selection = QuitRule(); });
}
