// Checking that the device at the other end is the expected module.
#include <cstring>

#include "vantsw/comm/setup/identify.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/screen.h"

namespace {
constexpr uint16_t kSignature = 0x9990;
constexpr int kDescriptionChars = 20;
}  // namespace

ModuleIdentity DescribeModule(const uint16_t regs[kIdentRegisterCount], const char* expected,
                              std::string* description) {
  description->clear();
  if (regs[12] != kSignature) return ModuleIdentity::kNoSignature;

  char text[kDescriptionChars];
  for (int i = 0; i < 10; ++i) {
    text[2 * i] = static_cast<char>(regs[1 + i] >> 8);
    text[2 * i + 1] = static_cast<char>(regs[1 + i] & 0xFF);
  }
  if (expected && *expected) {
    size_t n = std::strlen(expected);
    bool match = n <= kDescriptionChars && std::memcmp(text, expected, n) == 0;
    // Modules of the older family answer with their own names and are
    // accepted whatever the caller expects.
    for (const char* other : {"TRXD", "TRXB", "TRXA"})
      if (std::memcmp(text, other, 4) == 0) match = true;
    if (!match) return ModuleIdentity::kWrongModel;
  }
  // Trailing blanks go, and so do trailing 'E' and 'O' (the module pads its
  // name with them). A NUL counts as a blank: the description is text.
  int end = kDescriptionChars;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == 'E' || text[end - 1] == 'O' ||
                     text[end - 1] == '\0'))
    --end;
  description->assign(text, end);
  description->resize(strnlen(description->c_str(), description->size()));
  if (regs[0] & 0x8000) {
    *description += " Port  ";
    description->back() = static_cast<char>('0' + (regs[0] & 0xFF));
  }
  return ModuleIdentity::kOk;
}

int IdentifyModule(const char* expected) {
  SetupState& s = Setup();
  uint16_t regs[kIdentRegisterCount] = {};
  bool read = s.current_link && s.link.read_registers &&
              s.link.read_registers(s.current_link, kIdentFirstRegister, kIdentRegisterCount, regs);
  if (!read) {
    if (!expected || !*expected) return 1;
    const char* why = s.current_link && s.link.last_error ? s.link.last_error(s.current_link)
                                                          : kNoLinkError;
    return ErrorMessage("%s", why);
  }
  switch (DescribeModule(regs, expected, &s.description)) {
    case ModuleIdentity::kNoSignature:
      PutText("", 2, 15, 50, ' ', 2);
      return 1;
    case ModuleIdentity::kWrongModel:
      return ErrorMessage("Connected module is not an %s", expected);
    case ModuleIdentity::kOk:
      break;
  }
  PutText(s.description.c_str(), 2, 15, 50, ' ', kTextCentre | 2);
  return 1;
}
