#include "vantsw/config/editors/config_screen_idle.h"

#include "vantsw/ui/keys.h"
#include "vantsw/ui/screen.h"
#include "vantsw/ui/spinner.h"

namespace vantsw::config {
namespace {

// Outlives the screen: the routine stays installed on the link.
struct IdleState {
  bool leave = false;
  Spinner spinner{"\xC4\\\xB3/"};
};

IdleState& Idle() {
  static IdleState state;
  return state;
}

}  // namespace

int ConfigScreenIdle(std::uintptr_t) {
  IdleState& idle = Idle();
  // Only keys typed at the console: a key already queued would be taken and
  // queued again at every step.
  const int key = ReadKey(0);
  if (key != 0) {
    if (key == kKeyEsc) idle.leave = true;
    StuffKey(key);
  }
  idle.spinner.Turn();
  UpdateScreenIfDue();
  return 1;
}

bool ConfigScreenLeaveRequested() { return Idle().leave; }

void ClearConfigScreenLeave() { Idle().leave = false; }

}  // namespace vantsw::config
