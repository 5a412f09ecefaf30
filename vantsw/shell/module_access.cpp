#include "vantsw/shell/module_access.h"

#include "vantsw/comm/setup/link_setup.h"

bool EnsureLink() {
  // ConfigureThisComputer keeps its result as the current link itself.
  if (!CurrentLink()) ConfigureThisComputer();
  return CurrentLink() != nullptr;
}

bool EnsureModule(const char* model) { return EnsureLink() && IdentifyModule(model) != 0; }
