#pragma once
// Command-line arguments as keystrokes: /D Delete, /E Esc, /F<c> the code
// of c plus 0x60 (/F1../F9 are F1..F9, /F: is F10), /R Enter, /T Tab,
// letters in either case. A "/" that starts no escape is kept as typed.

#include <string>
#include <string_view>

std::string ExpandEscapes(std::string_view argument);
