/*
 * Draws the fixed text of the title screen through PutText, each call giving a row, column, width,
 * fill and style. It puts a centred heading on rows 1 and 3, key hints on rows 16 to 20 and a
 * centred notice on row 24.
 */
#include "vantsw/shell/shell.h"
#include "vantsw/ui/screen.h"

void DrawTitleScreen() {
  PutText("V A N T     I N T E R B U S - S     M A S T E R", 1, 1, 79, ' ', kTextCentre | 2);
  PutText("Velmora R&D", 2, 1, 0, ' ', 0);
  PutText("08May2008", 2, 70, 9, ' ', kTextRight);
  PutText("CONFIGURATION AND UTILITY SOFTWARE", 3, 1, 79, ' ', kTextCentre);
  PutText("Use arrows or initial capital letter to make menu selections", 16, 1, 0, ' ', 0);
  PutText("Use Esc to abort functions", 17, 1, 0, ' ', 0);
  PutText("Use F1 at any time to print the screen", 18, 1, 0, ' ', 0);
  PutText("Use F10 to clear error window (lower right screen corner)", 19, 1, 0, ' ', 0);
  PutText("Technical support: telephone +1 555 0100, fax +1 555 0199", 20, 1, 0, ' ', 0);
  PutText("Provided as is, without warranty of any kind. Copying is permitted.", 24, 1, 79, ' ',
          kTextCentre);
}
