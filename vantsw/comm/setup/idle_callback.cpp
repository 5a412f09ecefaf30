// What runs about every 10 ms while a transfer waits for its reply.
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"

int TakeTypedKey() {
  SetupState& s = Setup();
  // Only keys typed at the console: keys already queued stay where they
  // are, or each wait step would take the first one and re-queue it.
  const int key = ReadKey(0);
  if (key == 0 || DispatchHotKey(key, -1)) return 0;
  StuffKey(key);
  switch (key) {
    case kKeyEsc:
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight:
    case kKeyPageUp:
    case kKeyPageDown:
      s.key_pending = 2;
      break;
    default:
      s.key_pending = 1;
      break;
  }
  return key;
}

int LinkIdleCallback(std::uintptr_t /*argument*/) {
  SetupState& s = Setup();
  if (TakeTypedKey() == kKeyEsc) return 0;  // aborts the transfer
  static const char kSpinner[] = "|\\-/";
  const char turn[2] = {kSpinner[s.spinner++ % 4], '\0'};
  PutText(turn, 1, 80, 1, ' ', 0);
  return 1;
}
