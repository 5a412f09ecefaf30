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
  if (key == 0) return 0;
  // A hot key typed after keys still in the queue waits its turn behind
  // them (whoever reads the queue dispatches it): run at once, it would act
  // before them, such as the help taken ahead of the digits of an entry.
  if (KeysQueued() == 0 && DispatchHotKey(key, -1)) return 0;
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
  if (TakeTypedKey() == kKeyEsc) return 0;  // aborts the transfer
  Setup().spinner.Turn();
  // Whatever the screen drew before it started waiting (a progress line, a
  // popup) shows now, not when the transfer is over.
  UpdateScreenIfDue();
  return 1;
}
