#pragma once
// The PC code page the screen's characters are kept in, as Unicode.

// Unicode code point shown for byte b.
char32_t Cp437ToUnicode(unsigned char b);
// The byte for a Unicode code point, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t u);
