// Configuration files ("*.VTM"): the read that must take a whole record of
// the right version or leave the configuration alone, then the printout,
// which walks every layout code and map entry of whatever was read.
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "vantsw/config/config_file.h"
#include "vantsw/config/config_printout.h"

using namespace vantsw::config;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::InputFile input("CONFIG.VTM");
  const std::string& path = input.path();
  if (!fuzz::WriteInput(input, data, size)) return 0;
  ModuleConfig cfg{};
  const ModuleConfig before = cfg;
  FileResult r = ReadConfigFile(path, cfg);
  if (r.status != FileStatus::kOk) {
    fuzz::Check(std::memcmp(&cfg, &before, sizeof cfg) == 0, "a failed read leaves the record alone");
    // The record alone, as a fetch from the module would bring it.
    if (size < kConfigBytes) return 0;
    cfg = DeserializeConfig(data);
  }
  ConfigPrintout(cfg, [] { return std::string("13/Dec/26 00:00"); });
  return 0;
}
