#pragma once
// The link's idle routine while the configuration screen runs online: keys
// typed during a wait are kept for the screen, Esc also asks the screen to
// end, and a spinner at row 1, column 80 shows that the link is busy.

#include <cstdint>

namespace vantsw::config {

// Returns 1 (go on waiting).
int ConfigScreenIdle(std::uintptr_t argument);

// Set by the idle routine when Esc was typed during a wait.
bool ConfigScreenLeaveRequested();
void ClearConfigScreenLeave();

}  // namespace vantsw::config
