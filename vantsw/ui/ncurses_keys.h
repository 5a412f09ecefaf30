#pragma once
// Key decoding for the ncurses backend.

// Teaches ncurses the sequences that xterm, tmux, screen, rxvt and the Linux
// console send for our keys when the terminal description lacks them.
void DefineExtraKeySequences();
// An ncurses function-key code (KEY_F(1), KEY_UP, ...) as an InputKey.
int InputFromCursesKey(int code);
// A character read in a UTF-8 locale as a byte of the PC code page, or
// kInputForeignCharacter when the code page has no such character.
int InputFromCharacter(unsigned int ch, bool utf8);
