/*
 * Looks up a style's console attribute; only bits 0..2 select the entry.
 */
#include "vantsw/ui/style.h"

int StyleAttribute(int style) {
  static const int kAttr[8] = {0x17, 0x71, 0x1E, 0x7E, 0x1C, 0x7C, 0x1C, 0x6C};
  return kAttr[style & 7];
}
