#include "vantsw/shell/escapes.h"

std::string ExpandEscapes(std::string_view argument) {
  // Each escape is replaced where it stands and the scan goes on from the
  // character it became, so that a "/" made by /F<c> (c = 0xCF) starts the
  // next escape, exactly as replacing the first "/" left, again and again.
  std::string text(argument);
  std::string keys;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '/' || i + 1 >= text.size()) {
      keys += c;
      ++i;
      continue;
    }
    const char letter = text[i + 1];
    switch (letter) {
      case 'D': case 'd': keys += '\x7F'; i += 2; continue;
      case 'E': case 'e': keys += '\x1B'; i += 2; continue;
      case 'R': case 'r': keys += '\x0D'; i += 2; continue;
      case 'T': case 't': keys += '\x09'; i += 2; continue;
      case 'F': case 'f':
        if (i + 2 < text.size()) {
          text[i + 2] = static_cast<char>(static_cast<unsigned char>(text[i + 2]) + 0x60);
          i += 2;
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
