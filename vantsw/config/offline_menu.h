#pragma once
// The functions behind the oFfline menu and the start-up reset, on the
// program's configuration state (TheConfig()). Each makes the copies between
// the memory copy and the working copy that its menu item calls for.

namespace vantsw::config {

// Start-up: default working copy, copied into the memory copy.
void ResetConfiguration();

int ReadFromDiskToMemory();        // "Read from disk to memory"
void WriteFromMemoryToDisk();      // "Write from memory to disk"
void EditConfigurationInMemory();  // "Edit configuration in memory"
void PrintConfigurationInMemory(); // "Print configuration in memory"
void DeleteConfigurationFile();    // "Delete configuration file"
void OptimizeMapInMemory();        // "Optimize map"

// The flag that makes Quit ask "Edited or Fetched but not Written. Quit
// anyway?": nonzero after option edits not yet written to a file.
int ConfigurationChanged();

}  // namespace vantsw::config
