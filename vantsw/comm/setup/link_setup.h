// Link setup, the setup file and connection: what the shell and the tools
// call. Routines that show something use the screen toolkit; the record,
// file and decision helpers below them need no screen.
#pragma once

#include <cstdint>
#include <string>

#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/setup_state.h"

// Start-up: reads the setup file (name remembered for SaveSetup), fills the
// serial port list and connects; offers the link form when the file is
// missing, short, or names a port that is not in the list. Registers F1 as
// the print-screen hot key when a routine for it has been given
// (SetPrintScreenRoutine). Returns the current link or null.
LinkHandle* ReadSetupFile(const std::string& file_name);

// Asks "Write setup to startup file?" and writes the record on yes.
void SaveSetup();

// Opens the link the record describes when there is none, or re-applies the
// record's line settings and timeout to the open one. Returns the current
// link or null.
LinkHandle* ConnectLink();

// The link form, then reconnect (reopening only when the link's identity
// changed). Returns the current link or null.
LinkHandle* ConfigureThisComputer();

void ConfigureTerminal(int offer_to_save);
void ConfigureRegisterViewer(int offer_to_save);

// Step three of the link form: closes the current link when a field that
// identifies it changed since `before`, then ConnectLink. No save offer.
LinkHandle* ApplyLinkEdit(const SetupRecord& before);

// Closes the current link if there is one.
void CloseCurrentLink();

// Reads the identification registers 8176..8188 and shows the module's
// description at row 2. expected: the model name the caller needs (null or
// empty accepts any module). Nonzero when the caller may go on.
int IdentifyModule(const char* expected);

// Takes a key typed at the console, if any: a hot key runs at once (and 0
// is returned); another goes back into the type-ahead queue and sets the
// key-pending flag, 2 for Esc and the navigation keys, 1 for the others.
int TakeTypedKey();

// Installed on every link by ConnectLink (and by the register viewer):
// keeps hot keys alive during a transfer, lets Esc abort it, and turns the
// spinner at row 1, column 80.
int LinkIdleCallback(std::uintptr_t argument);

// The print-screen routine for F1 (owned by the screen-print code).
using PrintScreenRoutine = void (*)(int key, int position);
void SetPrintScreenRoutine(PrintScreenRoutine routine);
