// Configuration texts (vantsw --import): whatever the parser takes must
// print back and parse again to the same record, and a text it refuses must
// leave the record as it was and say on which line. An input long enough
// to be a whole record is also taken as one, which must come back from its
// own text unchanged: the text form promises to carry every bit.
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "vantsw/config/config_text.h"
#include "vantsw/config/module_config.h"

using namespace vantsw::config;

namespace {

// Not the default record, so that a parser that reset the record before
// refusing the text would be caught.
ModuleConfig Sentinel() {
  ModuleConfig cfg = DefaultConfig();
  cfg.option2 = 0xBEEF;
  cfg.layoutCount = 1;
  cfg.layout[0] = 0x0233;
  cfg.map[0] = MapEntry{1, 2, 3, 0x00F0, 4};
  return cfg;
}

void PrintsBackToItself(const ModuleConfig& cfg) {
  const std::string text = ConfigToText(cfg);
  ModuleConfig again = Sentinel();
  std::string error;
  fuzz::Check(ConfigFromText(text, &again, &error), "a printed record parses");
  fuzz::Check(again == cfg, "a printed record parses to the same record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ModuleConfig before = Sentinel();
  ModuleConfig cfg = before;
  std::string error;
  if (ConfigFromText(text, &cfg, &error)) {
    PrintsBackToItself(cfg);
  } else {
    fuzz::Check(cfg == before, "a refused text leaves the record alone");
    fuzz::Check(error.rfind("line ", 0) == 0, "a refused text names its line");
  }
  if (size >= kConfigBytes) PrintsBackToItself(DeserializeConfig(data));
  return 0;
}
