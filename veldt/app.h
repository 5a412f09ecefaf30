// The program from start to exit: settings, command line, then the main
// window, or a download in the terminal when there is no display.
#pragma once

#include <string>

namespace veldt {

// Whether a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or a Qt
// platform was chosen explicitly (QT_QPA_PLATFORM, such as offscreen).
bool HaveDisplay();

// What --help prints.
std::string UsageText();
std::string VersionText();

// main(): returns the process's exit code.
int RunVeldt(int argc, char** argv);

}  // namespace veldt
