#pragma once
// The bottom-row message of a failure when errors are not trapped (Trap
// Errors NO): no window and no wait, so it must reach the terminal at once
// and stay there, over whatever the screen draws or restores on that row,
// until the operator's next key or the next message. It lies over the
// shadow screen without changing it, so taking it away shows the row as
// the screen has it by then.

#include <string>

// Shows text on row 25, from column 40 (40 cells) or, for a longer text,
// ending at column 79; replaces a note already shown.
void ShowBottomNote(const std::string& text);
// The note's text while it is shown, else empty.
std::string BottomNote();

// For the toolkit: every key read ends the note; every update of the
// terminal draws it again over the screen's own cells.
void EndBottomNote();
void DrawBottomNote();
