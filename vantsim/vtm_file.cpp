/*
 * Loads a .VTM file into the register image. The first 5522 bytes are read at once, and bytes past
 * the record are never read. The file is then checked for length, for a little-endian version word
 * of 1001 and for a complete record, in that order. The image is touched only after all three
 * checks pass.
 */
#include "vantsim/vtm_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <vector>

namespace vantsim {

bool LoadVtmFile(const std::string& path, RegisterImage& image, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> bytes(2 + kVtmRecordBytes);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got < 2) {
    if (error) *error = path + ": not a configuration file (too short)";
    return false;
  }
  const int version = bytes[0] | bytes[1] << 8;
  if (version != kVtmVersion) {
    if (error) *error = path + ": version " + std::to_string(version) + ", expected 1001";
    return false;
  }
  if (got < bytes.size()) {
    if (error) *error = path + ": record cut short (" + std::to_string(got) + " of 5522 bytes)";
    return false;
  }
  image.LoadConfigRecord(bytes.data() + 2);
  return true;
}

}  // namespace vantsim
