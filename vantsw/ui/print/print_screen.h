#pragma once
// The screen print behind F1: asks for an output file or device in a small
// dialog and prints the screen as it was before the dialog opened.
//
// Register it as a hot key so that it works wherever a key is read:
//   AddHotKey(kKeyF1, PrintScreen);
// While it runs its own F1 is busy, so F1 inside the dialog only beeps.

// Hot-key callback; key and position are not used.
void PrintScreen(int key, int position);

// What the output name starts as. Here it is a plain file in the working
// folder (no device has that name on this system); a printer device such
// as /dev/usb/lp0 can be typed instead and is appended to.
inline constexpr const char* kPrintScreenDefaultName = "LPT1:";
