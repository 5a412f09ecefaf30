#pragma once
// The file functions of the oFfline menu: a popup with a prompt, the file
// picker, and the messages of config_file.h in the error window.

#include <string>

#include "vantsw/config/config_state.h"

namespace vantsw::config {

// "LOAD OFFLINE FROM DISK": reads a "*.VTM" file into the memory copy.
// Returns 1 when a file was opened (whatever the read then gave), 0 when
// the operator left the picker with Esc.
int ReadConfigFileScreen(ConfigState& state);

// "SAVE OFFLINE TO DISK": writes the memory copy, asking before it
// replaces an existing file.
void WriteConfigFileScreen(ConfigState& state);

// Deletes files with the given extension (".VTM") under the given title,
// one after the other until Esc.
void DeleteFileScreen(const char* extension, const char* title);

}  // namespace vantsw::config
