// Reading and writing the setup file, without any screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantsw/comm/setup/setup_record.h"

// The devices chosen for the link and the terminal, by path. The record
// keeps only their positions in the port list, which change when an
// adapter is plugged in; the paths travel after the 150 bytes of the
// record, where a reader of the record alone never looks.
struct SetupPaths {
  std::string link_port;
  std::string term_port;
  bool operator==(const SetupPaths&) const = default;
};

enum class SetupLoad { kOk, kShort, kMissing };

// Reads one record, and the paths after it when paths is given (left
// empty for a file without them). Anything but a full record leaves
// *record and *paths alone.
SetupLoad LoadSetupRecord(const std::string& path, SetupRecord* record,
                          SetupPaths* paths = nullptr);

enum class SetupStore { kOk, kOpenFailed, kWriteFailed };

// Writes the record, then the paths that are not empty, through a
// temporary file in the same folder and a rename, so that a failed write
// never leaves a damaged setup file.
SetupStore StoreSetupRecord(const std::string& path, const SetupRecord& record,
                            const SetupPaths& paths = {});

// Where a remembered device is in the port list now.
enum class SavedPort {
  kNone,    // nothing remembered (an older file): the index stands
  kListed,  // *index points at it (it was added to the list if missing)
  kGone,    // the device is not there: *index is left alone
};
SavedPort FindSavedPort(const std::string& device, std::vector<std::string>* ports,
                        uint16_t* index, size_t max_ports);
