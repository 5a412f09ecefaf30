// The entries of the port box: the machine's serial ports in a stable,
// human order, plus the port the settings name when it is a device that
// exists but was not enumerated (a pseudo-terminal, a by-path link).
#pragma once

#include <string>
#include <vector>

namespace veldt {

// Orders names with their digit runs compared as numbers, so ttyS2 comes
// before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b);

// found: the enumerated ports. preferred: the port in the settings.
// exists: whether a path names an existing device (injected for tests).
std::vector<std::string> PortBoxEntries(std::vector<std::string> found,
                                        const std::string& preferred,
                                        bool (*exists)(const std::string&));

// Index of the entry to select: the preferred port when listed, else 0
// (-1 when the list is empty).
int PreferredPortIndex(const std::vector<std::string>& entries,
                       const std::string& preferred);

bool DeviceExists(const std::string& path);

}  // namespace veldt
