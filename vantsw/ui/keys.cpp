/*
 * Translates one backend input, a raw byte or an InputKey value, into the program's key numbering.
 * Function keys map by offset, named keys and a few ctrl bytes become command keys, other bytes
 * pass through as characters, and anything else becomes 0.
 */
#include "vantsw/ui/keys.h"

#include "vantsw/ui/console.h"

int MapInputKey(int input) {
  // The F keys are taken as one contiguous run on both sides, so kInputF1 + 3 becomes kKeyF1 + 3,
  // which is F4.
  if (input >= kInputF1 && input <= kInputF10) return kKeyF1 + (input - kInputF1);
  switch (input) {
    case kInputUp: return kKeyUp;
    case kInputDown: return kKeyDown;
    case kInputLeft: return kKeyLeft;
    case kInputRight: return kKeyRight;
    case kInputHome: return kKeyHome;
    case kInputEnd: return kKeyEnd;
    case kInputPageUp: return kKeyPageUp;
    case kInputPageDown: return kKeyPageDown;
    case kInputInsert: return kKeyInsertMarker;
    case kInputDelete: return kKeyDelete;
    case kInputBackspace: return kKeyBackspace;
    case kInputBackTab: return kKeyBackTab;
    case kInputForeignCharacter: return kKeyForeignCharacter;
    // These ctrl bytes are matched before the byte pass-through below, so they never reach a
    // screen as plain characters.
    case 0x01: return kKeyHome;       // ctrl-A
    case 0x04: return kKeyCtrlD;
    case 0x06: return kKeyCtrlF;
    case 0x07: return kKeyEnd;        // ctrl-G
    case 0x08: return kKeyBackspace;  // ctrl-H
    case 0x12: return kKeyCtrlR;
    case 0x15: return kKeyCtrlU;
    case 0x16: return kKeyDelete;     // ctrl-V
    case 0x19: return kKeyCtrlY;
    default: break;
  }
  // Every other byte is a character, the code page's upper half included.
  if (input >= 0 && input <= 0xFF) return input;
  return 0;  // kInputOther and anything unknown
}
