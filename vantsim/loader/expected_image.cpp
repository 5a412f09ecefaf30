// The simulator reads firmware images itself rather than through the
// downloader's reader, so a mistake in one is caught by the other.
#include <cstdio>
#include <vector>

#include "vantsim/loader/loader_engine.h"

namespace vantsim {

bool LoadExpectedImage(const std::string& path,
                       std::map<uint32_t, uint8_t>* expected,
                       std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  // The whole file is read into memory before any parsing.
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  // Little-endian 32-bit word at offset at; callers check the bounds first.
  auto le32 = [&bytes](size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (uint32_t(bytes[at + 3]) << 24);
  };
  // The first 48 bytes are a header, of which only the leading word is checked.
  if (bytes.size() < 48 || le32(0) != 0x899F6770u) {
    *error = path + " is not a firmware image";
    return false;
  }
  expected->clear();
  size_t at = 48;
  // Blocks of address, length and data follow; fewer than eight trailing bytes are ignored.
  while (bytes.size() - at >= 8) {
    uint32_t address = le32(at), length = le32(at + 4);
    at += 8;
    // Compared with the bytes left, so at + length is never computed.
    if (length > bytes.size() - at) {
      *error = path + ": a block runs past the end of the file";
      return false;
    }
    // A later block overwrites an earlier one's bytes at the same address.
    for (uint32_t i = 0; i < length; ++i) (*expected)[address + i] = bytes[at + i];
    at += length;
  }
  return true;
}

}  // namespace vantsim
