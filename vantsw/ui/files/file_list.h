// The list of names the file picker offers for one directory: matching
// files (extension dropped), subdirectories, and in place of drive letters
// the file-system root and the home directory, drawn like drives, last.
//
// Names on disk are matched without regard to case: "config1.vtm" is
// listed as CONFIG1 and DiskFileName("CONFIG1.VTM") finds it again, so a
// file chosen by its listed name opens whatever its case on disk. Names
// that differ only in case ("F001.VTM", "f001.vtm") are each listed under
// their own case (F001, f001), and DiskFileName leads each back to its
// own file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FileEntryKind : std::uint8_t { kFile = 0, kDirectory = 1, kDrive = 0x80 };

struct FileEntry {
  std::string name;    // as listed: upper case (own case when only case
                       // tells it from another), files without extension,
                       // ".." for the parent, the drive label for drives;
                       // the bytes on disk, see LegibleName for the screen
  std::string target;  // the name on disk; for drives an absolute path
  FileEntryKind kind = FileEntryKind::kFile;
};

// A place offered like a drive: label shown in brackets, path entered.
struct DriveEntry {
  std::string label;
  std::string path;
};

// The root ("/") and, when HOME names another directory, the home
// directory ("~").
std::vector<DriveEntry> StandardDrives();

// Builds the list for `dir`: every name upper-cased; files kept when
// WildMatch(pattern, name) holds and cut at their last '.'; directories
// and drives only with showDirectories. Names alike once upper-cased keep
// their own case; of files differing only in the case of their extension
// just the first is listed. Hidden names (leading '.') are left out, and
// ".." at the root. Sorted by name with ".." first; the drives follow in
// the order given. A directory that cannot be read gives just the drives.
std::vector<FileEntry> BuildFileList(const std::string& dir, const char* pattern,
                                     int showDirectories,
                                     const std::vector<DriveEntry>& drives);

// The name to open for `path`: when its last component does not exist as
// written but a name differing only in case does, that name (with the
// same directory part); otherwise `path` unchanged, so that a new file is
// created as typed. Of several such names the one whose part before the
// last '.' matches exactly wins ("f001.VTM" opens "f001.vtm" rather than
// "F001.vtm"), else the first in byte order.
std::string DiskFileName(const std::string& path);
