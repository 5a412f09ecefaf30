#pragma once
// The text of a screen print: the 80 x 25 shown screen as printer lines.
// Each row is its 80 characters, a carriage return alone, then a row of
// underscores under every highlighted cell, so that a line printer
// overstrikes them; a form feed ends the page. Lines end in CR LF whatever
// the system, because the output is meant for a printer.

#include <string>

// One shadow-screen character as it prints: the double-line frame pieces
// as '|', '+' and '-', other control and non-ASCII characters as '.'.
char PrintCellChar(int ch);

// Whether a cell in this style code is underlined: every style but normal
// (0) and bright (2), i.e. highlighted and alert text.
bool PrintCellUnderlined(int style);

// The whole page for the shadow screen as it stands.
std::string ScreenPrintText();
