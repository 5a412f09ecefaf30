#pragma once
// Puts the subsystems of vantsw behind the shell: the start-up and
// shut-down steps, the configuration-changed flag, and every menu item
// whose function is built. Items not built keep the NotAvailable
// placeholder. The program calls this once before RunShell; tests of the
// shell alone do not, so that they need no link and no configuration.

void InstallVantswActions();
