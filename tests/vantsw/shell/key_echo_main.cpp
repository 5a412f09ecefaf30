// Test helper for the terminal end-to-end test: reads keys through the real
// ncurses console and appends each key code (hex) to the file named by
// argv[1], until 'q'. Shows "READY" once it listens and the last code read.
#include <cstdio>

#include "vantsw/ui/ncurses_console.h"
#include "vantsw/ui/screen.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto console = MakeNcursesConsole();
  std::string why;
  if (!ScreenInit(console.get(), &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  PutText("READY", 1, 1, 0, ' ', 0);
  int count = 0;
  for (;;) {
    const int key = WaitKey();
    if (key == 'q') break;
    if (FILE* f = std::fopen(argv[1], "a")) {
      std::fprintf(f, "%02X\n", key);
      std::fclose(f);
    }
    WinPrintf("%d keys, last %02X, insert %d", 2, 1, 40, ' ', 0, ++count, key, InsertMode());
  }
  ScreenExit();
  return 0;
}
