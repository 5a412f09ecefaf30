#include "vantsw/shell/escapes.h"

std::string ExpandEscapes(std::string_view argument) {
  std::string keys;
  size_t i = 0;
  while (i < argument.size()) {
    const char c = argument[i];
    if (c != '/' || i + 1 >= argument.size()) {
      keys += c;
      ++i;
      continue;
    }
    const char letter = argument[i + 1];
    switch (letter) {
      case 'D': case 'd': keys += '\x7F'; i += 2; continue;
      case 'E': case 'e': keys += '\x1B'; i += 2; continue;
      case 'R': case 'r': keys += '\x0D'; i += 2; continue;
      case 'T': case 't': keys += '\x09'; i += 2; continue;
      case 'F': case 'f':
        if (i + 2 < argument.size()) {
          keys += static_cast<char>(static_cast<unsigned char>(argument[i + 2]) + 0x60);
          i += 3;
          continue;
        }
        break;
      default:
        break;
    }
    // Not an escape: the "/" stays an ordinary keystroke.
    keys += c;
    ++i;
  }
  return keys;
}
