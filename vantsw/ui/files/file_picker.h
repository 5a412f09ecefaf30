// The file picker: lists the working directory's files matching a
// pattern, its subdirectories and the places shown like drives (the root
// and the home directory) in the lower half of the screen (rows 14-25,
// 8 columns of 12 names), lets the operator move through them or type a
// name in the 8-character field at (row, col), walks into directories,
// and returns the chosen base name.
//
// The working directory changes as the operator walks and stays changed
// (also after Esc); open the returned name relative to it, through
// DiskFileName (file_list.h) so that names on disk in any case are found:
//
//   std::string base;
//   if (FilePicker(12, 34, "*.VTM", base, 1)) {
//     std::string path = DiskFileName(base + ".VTM");
//     ...
//   }
#pragma once

#include <string>
#include <vector>

#include "vantsw/ui/files/file_list.h"

// Program-wide settings of the picker; tests replace the drives.
struct FilePickerSettings {
  std::vector<DriveEntry> drives = StandardDrives();
};
FilePickerSettings& PickerSettings();

// Returns 1 with the name in `name` (upper case, without extension), or 0
// when the operator pressed Esc. A typed name has at most 8 characters
// A..Z, 0..9; a listed name is returned whole, also when it is longer than
// the 8 columns it is shown in (cut, with '>' as its last character), in
// its own case when only case tells it from another listed name, and with
// its bytes as on disk when it is shown with '?' for non-ASCII characters.
int FilePicker(int row, int col, const char* pattern, std::string& name, int showDirectories);
