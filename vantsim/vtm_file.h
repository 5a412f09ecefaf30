#pragma once
// Preloading the module from a configuration file ("*.VTM": the version
// word 1001 then the 5520-byte record, both little-endian). Read here on its
// own so the simulator never shares a fault with the utility's file code.

#include <string>

#include "vantsim/register_image.h"

namespace vantsim {

inline constexpr int kVtmVersion = 1001;
inline constexpr int kVtmRecordBytes = 5520;

// Loads the file into registers 1025..4548. On failure the image is left as
// it was and error says why.
bool LoadVtmFile(const std::string& path, RegisterImage& image, std::string* error);

}  // namespace vantsim
