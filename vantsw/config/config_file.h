#pragma once
// Configuration files ("*.VTM"): a version word 1001 followed by the
// 5520-byte record. These routines do the file work and return a status with
// the message to show; the screens in config_file_screens.h show it.

#include <string>

#include "vantsw/config/module_config.h"

namespace vantsw::config {

inline constexpr std::uint16_t kConfigFileVersion = 1001;
inline constexpr std::size_t kConfigFileBytes = 2 + kConfigBytes;

enum class FileStatus {
  kOk,
  kOpenFailed,    // "Can't open file \"%s\" for read." / "... for write."
  kReadFailed,    // "Can't read disk file."
  kIncompatible,  // "Setup file not compatible. Obtain recent software."
  kWriteFailed,   // "Can't write to disk file."
  kNotFound,      // "Can't find file \"%s\""
  kDeleteFailed,  // "Can't delete file \"%s\""
};

struct FileResult {
  FileStatus status = FileStatus::kOk;
  std::string message;  // empty on success
  // True when the file could be opened, whatever happened afterwards (the
  // configuration-changed flag is cleared then).
  bool opened = false;
};

// Names on disk are matched without regard to case: returns the existing
// entry of `name`'s folder that equals it ignoring case, or `name` itself.
std::string ResolveFileName(const std::string& name);

// True when `name` is an existing regular file that can be opened for reading.
bool ConfigFileExists(const std::string& name);

// Reads through a scratch record: `cfg` changes only when the whole record
// was read with the right version.
FileResult ReadConfigFile(const std::string& name, ModuleConfig& cfg);

// Writes a temporary file beside the target, then renames it over the
// target, so a failed write never damages an existing file.
FileResult WriteConfigFile(const std::string& name, const ModuleConfig& cfg);

FileResult DeleteConfigFile(const std::string& name);

}  // namespace vantsw::config
