// Reading and writing the setup file, without any screen.
#pragma once

#include <string>

#include "vantsw/comm/setup/setup_record.h"

enum class SetupLoad { kOk, kShort, kMissing };

// Reads one record. Anything but a full record leaves *record alone.
SetupLoad LoadSetupRecord(const std::string& path, SetupRecord* record);

enum class SetupStore { kOk, kOpenFailed, kWriteFailed };

// Writes the record through a temporary file in the same folder and a
// rename, so that a failed write never leaves a damaged setup file.
SetupStore StoreSetupRecord(const std::string& path, const SetupRecord& record);
