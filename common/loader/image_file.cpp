/*
 * Reads ".vld" image files. The header is decoded and its magic checked, and the embedded revision
 * and the firmware block list are checked for the caller. ReadImageHeader must succeed before
 * ImageNeedsKey or CheckImageBlocks, because they rely on the size, header and open file it leaves
 * behind. DescribeFile opens its own file and parses only the header, so the file box can show a
 * path as it is typed.
 */
#include "common/loader/image_file.h"

#include <sys/stat.h>

#include <cstring>

namespace loader {

namespace {

uint32_t Le32(const uint8_t* p) {
  // p[3] is widened to uint32_t before its shift. Otherwise a top byte of 0x80 or more would be
  // shifted into the sign bit of int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The text of a zero-terminated field; false when the field has no zero.
bool FieldText(const uint8_t* p, size_t size, std::string* out) {
  // The search stays inside the field, and any bytes after the first zero are ignored.
  const void* zero = std::memchr(p, 0, size);
  if (!zero) return false;
  out->assign(reinterpret_cast<const char*>(p),
              static_cast<const uint8_t*>(zero) - p);
  return true;
}

// Only regular files are opened: opening a named pipe would wait for a
// writer forever, and the file box describes every path as it is typed.
std::FILE* OpenRegular(const std::string& path, bool* not_regular) {
  struct stat st;
  *not_regular = false;
  // When the path is empty or missing, *not_regular stays false and the caller reports the file as
  // unopenable rather than unreadable.
  if (path.empty() || stat(path.c_str(), &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) {
    *not_regular = true;
    return nullptr;
  }
  return std::fopen(path.c_str(), "rb");
}

}  // namespace

bool ParseImageHeader(const uint8_t* bytes, ImageHeader* header,
                      std::string* error_format) {
  ImageHeader h;
  // All 48 bytes are kept in raw, because ImageNeedsKey compares the revision bytes at raw + 24
  // directly rather than the decoded text.
  std::memcpy(h.raw, bytes, kHeaderSize);
  h.magic = Le32(bytes);
  h.extra = Le32(bytes + 44);
  // A field without its zero would make the type comparison and the texts
  // shown run on into the next field; such a file is refused as damaged.
  if (!FieldText(bytes + 4, 20, &h.module_type)) {
    *error_format = "File \"%s\" is damaged: its module type has no end.";
    return false;
  }
  // A CPLD header has a signed index at byte 24 and a 19-byte usercode after it. A firmware header
  // has a 20-byte revision there instead, so only one of the two texts is ever filled.
  if (h.magic == kCpldMagic) {
    h.usercode_index = static_cast<int8_t>(bytes[24]);
    if (!FieldText(bytes + 25, 19, &h.usercode)) {
      *error_format = "File \"%s\" is damaged: its usercode has no end.";
      return false;
    }
  } else if (!FieldText(bytes + 24, 20, &h.revision)) {
    *error_format = "File \"%s\" is damaged: its revision text has no end.";
    return false;
  }
  *header = h;
  return true;
}

namespace {
// Only the first "%s" is replaced, and the path goes in literally, so a "%" inside the path is
// never read as a format. For example, "Unable to open input file \"%s\"" with a.vld gives Unable
// to open input file "a.vld".
std::string WithPath(const char* format, const std::string& path) {
  std::string out;
  const char* at = std::strstr(format, "%s");
  if (!at) return format;
  out.assign(format, at);
  out += path;
  out += at + 2;
  return out;
}
}  // namespace

bool ImageFile::ReadImageHeader(const std::string& path, std::string* error) {
  Close();
  // The path is recorded before opening, so Path() names the file even when it could not be
  // opened.
  path_ = path;
  bool not_regular = false;
  if (!(file_ = OpenRegular(path, &not_regular))) {
    *error = WithPath(not_regular ? "Unable to read input file \"%s\""
                                  : "Unable to open input file \"%s\"",
                      path);
    return false;
  }
  // The size comes from seeking to the end and asking the position, and the rewind lets the header
  // read start at offset 0.
  if (std::fseek(file_, 0, SEEK_END) != 0 || (size_ = std::ftell(file_)) < 0 ||
      std::fseek(file_, 0, SEEK_SET) != 0) {
    Close();
    *error = WithPath("Unable to read input file \"%s\"", path);
    return false;
  }
  uint8_t raw[kHeaderSize];
  // A file shorter than 48 bytes fails here with the read message.
  if (!Read(raw, sizeof raw)) {
    Close();
    *error = WithPath("Unable to read input file \"%s\"", path);
    return false;
  }
  std::string format;
  ImageHeader header;
  uint32_t magic = Le32(raw);
  // The magic is checked before parsing, so a foreign file gets the compatibility message rather
  // than a damaged-field one.
  if (magic != kFirmwareMagic && magic != kCpldMagic) {
    Close();
    *error = WithPath("File \"%s\" is not compatible with this program.", path);
    return false;
  }
  if (!ParseImageHeader(raw, &header, &format)) {
    Close();
    *error = WithPath(format.c_str(), path);
    return false;
  }
  header_ = header;
  return true;
}

void ImageFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool ImageFile::Read(void* buf, size_t count) {
  if (!file_) return false;
  return std::fread(buf, 1, count, file_) == count;
}

bool ImageFile::Seek(long offset) {
  return file_ && std::fseek(file_, offset, SEEK_SET) == 0;
}

long ImageFile::Tell() const { return file_ ? std::ftell(file_) : -1; }

KeyCheck ImageNeedsKey(ImageFile& file) {
  uint8_t units[kEmbeddedRevisionBytes];
  // Any size below 1094 (1080 + 14) counts as having no embedded revision.
  if (file.Size() < kEmbeddedRevisionOffset + kEmbeddedRevisionBytes ||
      !file.Seek(kEmbeddedRevisionOffset) || !file.Read(units, sizeof units))
    return KeyCheck::NoEmbedded;
  const uint8_t* revision = file.Header().raw + 24;
  // Only the first byte of each two-byte unit is compared, against revision bytes 0..6.
  for (int i = 0; i < 7; ++i)
    if (units[2 * i] != revision[i]) return KeyCheck::NeedsKey;
  return KeyCheck::Plain;
}

bool CheckImageBlocks(ImageFile& file, int* blocks, std::string* error) {
  *blocks = 0;
  long at = kHeaderSize;
  const long size = file.Size();
  char text[256];
  // Each block is an 8-byte head (address, then length, both little-endian) followed by its data.
  // For a 156-byte file holding one 100-byte block, at moves from 48 to 156 and the loop ends with
  // *blocks = 1.
  while (size - at >= 8) {
    uint8_t head[8];
    if (!file.Seek(at) || !file.Read(head, sizeof head)) {
      std::snprintf(text, sizeof text, "Error reading \"%s\"",
                    file.Path().c_str());
      *error = text;
      return false;
    }
    uint32_t address = Le32(head), length = Le32(head + 4);
    long rest = size - at - 8;
    if (static_cast<uint64_t>(length) > static_cast<uint64_t>(rest)) {
      std::snprintf(text, sizeof text,
                    "File \"%s\" is damaged: block %d at offset %ld holds "
                    "%lu bytes but only %ld remain.",
                    file.Path().c_str(), *blocks + 1, at,
                    static_cast<unsigned long>(length), rest);
      *error = text;
      return false;
    }
    // Addresses travel as six hexadecimal digits.
    if (static_cast<uint64_t>(address) + length > 0x1000000) {
      // Only a block ending beyond 0x1000000 gets here. A block ending exactly there, such as
      // address 0xFFFF00 with 0x100 bytes, is accepted.
      std::snprintf(text, sizeof text,
                    "File \"%s\" is damaged: block %d at %08lX does not fit "
                    "the module's 24-bit addresses.",
                    file.Path().c_str(), *blocks + 1,
                    static_cast<unsigned long>(address));
      *error = text;
      return false;
    }
    ++*blocks;
    at += 8 + static_cast<long>(length);
  }
  return true;
}

bool CheckModuleType(const ImageHeader& header, const std::string& reply) {
  // The match is exact, so case and trailing spaces must agree.
  return header.module_type == reply;
}

FileDescription DescribeFile(const std::string& path) {
  // d starts as "Bad file" with no usercode index, and that is what an unopenable file, a short
  // header or an unterminated field returns.
  FileDescription d;
  bool not_regular = false;
  std::FILE* f = OpenRegular(path, &not_regular);
  if (!f) return d;
  uint8_t raw[kHeaderSize];
  size_t got = std::fread(raw, 1, sizeof raw, f);
  std::fclose(f);
  if (got != sizeof raw) return d;
  uint32_t magic = Le32(raw);
  if (magic != kFirmwareMagic && magic != kCpldMagic) {
    d.text = "Bad magic number";
    return d;
  }
  ImageHeader h;
  std::string format;
  if (!ParseImageHeader(raw, &h, &format)) return d;  // stays "Bad file"
  if (h.IsFirmware()) {
    d.text = h.revision;
  } else {
    d.text = h.usercode;
    d.usercode_index = h.usercode_index;
  }
  return d;
}

}  // namespace loader
