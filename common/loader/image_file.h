// The ".vld" container: a 48-byte header, then either firmware blocks
// (address, length, data) or, for a CPLD update, an XSVF stream.
//
// Every read is checked against the file's real size: a damaged or
// truncated file gets a message naming the problem, never a read past the
// data and never a module erased for a file that cannot be sent whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace loader {

inline constexpr uint32_t kFirmwareMagic = 0x899F6770;
inline constexpr uint32_t kCpldMagic = 0x6869BADD;
inline constexpr long kHeaderSize = 48;
inline constexpr long kFirstDataOffset = 56;        // first byte of block 1
inline constexpr long kEmbeddedRevisionOffset = 1080;
inline constexpr long kEmbeddedRevisionBytes = 14;  // 7 x 16-bit units

struct ImageHeader {
  uint32_t magic = 0;
  std::string module_type;   // bytes 4..23, up to the zero byte
  std::string revision;      // firmware: bytes 24..43, up to the zero byte
  int usercode_index = 0;    // CPLD: byte 24, signed
  std::string usercode;      // CPLD: bytes 25..43, up to the zero byte
  uint32_t extra = 0;        // bytes 44..47, carried, not used
  uint8_t raw[kHeaderSize] = {};

  bool IsFirmware() const { return magic == kFirmwareMagic; }
  bool IsCpld() const { return magic == kCpldMagic; }
};

// Decodes a 48-byte header. False (with *error set to a sentence for the
// operator, %s standing for the file path) when a text field has no
// terminating zero inside its 20 bytes; the magic is not checked here.
bool ParseImageHeader(const uint8_t* bytes, ImageHeader* header,
                      std::string* error_format);

// One open image file. Closed by the destructor or Close().
class ImageFile {
 public:
  ImageFile() = default;
  ~ImageFile() { Close(); }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // ReadImageHeader: opens path and reads and decodes the header. On
  // failure returns false and *error holds the message to show:
  // "Unable to open input file \"%s\"", "Unable to read input file \"%s\"",
  // a damaged-header message, or for an unknown magic
  // "File \"%s\" is not compatible with this program.".
  bool ReadImageHeader(const std::string& path, std::string* error);

  const ImageHeader& Header() const { return header_; }
  const std::string& Path() const { return path_; }
  long Size() const { return size_; }
  bool IsOpen() const { return file_ != nullptr; }
  void Close();

  // Reads exactly count bytes at the current position; false on a short
  // read (the position is then undefined).
  bool Read(void* buf, size_t count);
  bool Seek(long offset);
  long Tell() const;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  ImageHeader header_;
  long size_ = 0;
};

// How the embedded revision at offset 1080 compares with the header's.
enum class KeyCheck {
  Plain,      // all seven characters equal: a plain image
  NeedsKey,   // some differ: key command and "W" records
  NoEmbedded, // file too short to hold it: sent as a plain image
};
// ImageNeedsKey: leaves the file position undefined.
KeyCheck ImageNeedsKey(ImageFile& file);

// Walks the firmware blocks from offset 48 without sending anything, so a
// damaged file is refused before the module is erased. A block whose length
// runs past the end of the file, or whose address or end lies beyond the
// 24-bit address space, makes it return false with *error set. A trailing
// piece shorter than a block header ends the list, as the format says.
// *blocks receives the number of whole blocks.
bool CheckImageBlocks(ImageFile& file, int* blocks, std::string* error);

// Revision number of a revision text: year * 65536 + month * 256 + day,
// month 0..11; 0 when no date is found. *text is lower-cased in place.
uint32_t DateToLong(std::string* text);

// CheckModuleType: the loader's ":N\r" reply must equal the header's module
// type exactly.
bool CheckModuleType(const ImageHeader& header, const std::string& reply);

// The text of the "Firmware to be written:" field for a selected file:
// "Bad file", "Bad magic number", the revision text of a firmware image or
// the usercode text of a CPLD update file, whose usercode index the Query
// button then uses.
struct FileDescription {
  std::string text = "Bad file";
  std::optional<int> usercode_index;
};
FileDescription DescribeFile(const std::string& path);

}  // namespace loader
