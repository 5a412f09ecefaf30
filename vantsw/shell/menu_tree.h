#pragma once
// The vantsw menu tree and its selection codes.

// Titles and items with null entries, as MenuBar takes them.
extern const char* const kMainMenuTree[];
inline constexpr int kMenuBarRow = 4;

// Selection codes, 100 x menu + item.
enum MenuCode : int {
  kOnlineEdit = 101,
  kOnlinePrintLayout = 102,
  kOfflineRead = 201,
  kOfflineWrite = 202,
  kOfflineEdit = 203,
  kOfflineSend = 204,
  kOfflineFetch = 205,
  kOfflinePrint = 206,
  kOfflineDelete = 207,
  kOfflineOptimize = 208,
  kOfflineQuitMenu = 209,
  kUtilityViewRegisters = 301,
  kUtilityStatistics = 302,
  kUtilityDownload = 303,
  kUtilityTerminal = 304,
  kSetupComms = 401,
  kSetupTerminal = 402,
  kSetupRegisterViewer = 403,
  kQuit = 500,
};

// Fills the dispatch table: Quit and "Quit offline functions" do their own
// work, everything else is the NotAvailable placeholder until its
// subsystem registers the real function.
void InstallDefaultMenuActions();
