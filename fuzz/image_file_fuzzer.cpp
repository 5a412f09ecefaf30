// ".vld" image files: the header, the main window's description of the
// file, the embedded-revision check and the block walk that must refuse a
// damaged file before anything is erased; for a CPLD file, its stream.
#include <string>
#include <vector>

#include "common/loader/image_file.h"
#include "common/loader/xsvf.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::InputFile input("image.vld");
  const std::string& path = input.path();
  if (!fuzz::WriteInput(input, data, size)) return 0;
  loader::DescribeFile(path);
  loader::ImageFile file;
  std::string error;
  if (!file.ReadImageHeader(path, &error)) {
    fuzz::Check(!error.empty(), "a refused header says why");
    return 0;
  }
  const loader::ImageHeader& h = file.Header();
  std::string revision = h.revision;
  loader::DateToLong(&revision);
  if (h.IsFirmware()) {
    loader::ImageNeedsKey(file);
    int blocks = 0;
    if (!loader::CheckImageBlocks(file, &blocks, &error))
      fuzz::Check(!error.empty(), "a refused block walk says why");
  } else if (h.IsCpld() && size >= static_cast<size_t>(loader::kHeaderSize)) {
    std::string why;
    loader::CheckXsvfStream(data + loader::kHeaderSize, size - loader::kHeaderSize, &why);
  }
  return 0;
}
