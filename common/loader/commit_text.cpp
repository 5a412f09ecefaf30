#include "common/loader/loader_view.h"

namespace loader {

const char* CommitText(CommitCase c) {
  // "contine" is the wording operators know from the field; kept as is.
  switch (c) {
    case CommitCase::Older:
      return "Firmware is older than the one already programmed.\r\n\r\n"
             "Are you sure you would like to contine?";
    case CommitCase::Identical:
      return "The revision date is identical to existing firmware.\r\n\r\n"
             "Are you sure you would like to contine?";
    case CommitCase::Update:
      break;
  }
  return "You are attempting to update the firmware.\r\n\r\n"
         "Are you sure you would like to contine?";
}

}  // namespace loader
