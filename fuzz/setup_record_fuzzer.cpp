// The setup file "VANTSW.STP": any 150 bytes are taken as a record, so the
// record's own readers must cope with every value: the load, then the rate
// and route decoding that connecting does with it.
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/link_decision.h"
#include "vantsw/comm/setup/setup_file.h"
#include "vantsw/comm/setup/setup_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::InputFile input("VANTSW.STP");
  const std::string& path = input.path();
  if (!fuzz::WriteInput(input, data, size)) return 0;
  SetupRecord record;
  const SetupLoad load = LoadSetupRecord(path, &record);
  fuzz::Check((load == SetupLoad::kOk) == (size >= kSetupRecordSize), "a full record loads");
  BaudRateValue(record.baud);
  LinkRoute route = RouteOf(record);
  fuzz::Check(route.count <= 8, "a route has at most 8 drops");
  // The bytes of a loaded record are the file's, and parse back to it.
  if (load == SetupLoad::kOk) {
    uint8_t bytes[kSetupRecordSize];
    SerializeSetupRecord(record, bytes);
    fuzz::Check(std::memcmp(bytes, data, kSetupRecordSize) == 0, "the record keeps the file's bytes");
    fuzz::Check(ParseSetupRecord(bytes) == record, "the bytes parse back to the record");
  }
  return 0;
}
