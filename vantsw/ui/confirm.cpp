// The yes/no question at the bottom left of the screen.
#include <cstring>

#include "vantsw/ui/menu.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

int Confirm(const char* question) {
  if (!question) question = "";
  const int n = static_cast<int>(std::strlen(question));
  // Sized to the question: five columns wider than its length, with the text centred on the middle
  // row.
  Popup* popup = PopupOpen(22, 1, 24, n + 5, "CONFIRM");
  PutText(question, 23, 3, n + 2, ' ', kTextCentre | kStyleNormal);
  // Loops until a yes or no key comes; any other key beeps and the question stays.
  for (;;) {
    switch (WaitKey()) {
      case 'Y': case 'y': case 'S': case 's': case kKeyEnter:
        PopupClose(&popup);
        return 1;
      case 'N': case 'n': case kKeyEsc:
        PopupClose(&popup);
        return 0;
      default:
        Beep();
    }
  }
}
