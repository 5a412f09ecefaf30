// Screen output: a screen redrawn with hardly any change must cost almost
// nothing on the console, because PutText and RefreshScreen compare against
// the shadow screen and write only the cells that changed. The counter
// "writes/redraw" is the number of console Write and Fill calls per pass;
// a regression to whole-screen output shows there long before it shows in
// the time.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "vantsw/ui/memory_console.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {

constexpr int kRows = 25;

// Two full 80 x 25 pages that differ in every row, each row in a style of
// its own, like a register viewer page.
struct Pages {
  char text[2][kRows][81];
  Pages() {
    for (int p = 0; p < 2; ++p)
      for (int r = 0; r < kRows; ++r)
        std::snprintf(text[p][r], sizeof text[p][r],
                      "%c%02d  REGISTER %5d  HEX %04X  DEC %6d  BIN %016d  %-12s", p ? '*' : ' ', r + 1,
                      4000 + r, 0x1234 * (r + p + 1) & 0xFFFF, 17 * r + p, p ? 1010 : 101,
                      p ? "CHANGED" : "UNCHANGED");
  }
};
const Pages& ThePages() {
  static const Pages pages;
  return pages;
}

// Each row in one PutText call, as screens draw them. With `live` set, row 3
// ends in that number, like a counter on the statistics page.
void DrawPage(int page, const int* live = nullptr) {
  char row[96];
  for (int r = 0; r < kRows; ++r) {
    const char* text = ThePages().text[page][r];
    if (live && r == 2) {
      std::snprintf(row, sizeof row, "%-70.70s%8d", text, *live);
      text = row;
    }
    PutText(text, r + 1, 1, 80, ' ', r % 8);
  }
}

// The toolkit on an in-memory console, fresh for each benchmark run.
class ScreenOnMemory {
 public:
  ScreenOnMemory() {
    ScreenReset();
    ok_ = ScreenInit(&console_) != 0;
  }
  ~ScreenOnMemory() {
    ScreenExit();
    ScreenReset();
  }
  bool ok() const { return ok_; }
  // Console calls since the last look; the console's run log is emptied so
  // that a long run does not grow it without bound.
  long TakeWrites() {
    long n = console_.Writes();
    console_.ClearLog();
    return n;
  }

 private:
  MemoryConsole console_;
  bool ok_ = false;
};

void Report(benchmark::State& state, long writes) {
  state.counters["writes/redraw"] =
      benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

// The same page drawn again with one field changed (a live value): only
// the digits that changed reach the console, one write per pass.
void BM_ScreenRedrawHardlyChanged(benchmark::State& state) {
  ScreenOnMemory screen;
  if (!screen.ok()) return state.SkipWithError("ScreenInit failed");
  DrawPage(0);
  screen.TakeWrites();
  long writes = 0;
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    DrawPage(0, &tick);
    writes += screen.TakeWrites();
  }
  Report(state, writes);
}
BENCHMARK(BM_ScreenRedrawHardlyChanged);

// The page alternating with one that differs in every row: the cost of real
// changes, to compare the case above with.
void BM_ScreenRedrawAllChanged(benchmark::State& state) {
  ScreenOnMemory screen;
  if (!screen.ok()) return state.SkipWithError("ScreenInit failed");
  DrawPage(0);
  screen.TakeWrites();
  long writes = 0;
  int page = 0;
  for (auto _ : state) {
    page ^= 1;
    DrawPage(page);
    writes += screen.TakeWrites();
  }
  Report(state, writes);
}
BENCHMARK(BM_ScreenRedrawAllChanged);

// What the menu loop does after every function: RefreshScreen puts the
// saved title screen back. With nothing drawn over it, it must write nothing.
void BM_ScreenRefreshUnchanged(benchmark::State& state) {
  ScreenOnMemory screen;
  if (!screen.ok()) return state.SkipWithError("ScreenInit failed");
  DrawPage(0);
  SaveScreen();
  screen.TakeWrites();
  long writes = 0;
  for (auto _ : state) {
    RefreshScreen();
    writes += screen.TakeWrites();
  }
  Report(state, writes);
}
BENCHMARK(BM_ScreenRefreshUnchanged);

// A popup opened and closed over the page, then RefreshScreen: only the
// popup's rows travel, twice.
void BM_ScreenPopupAndRefresh(benchmark::State& state) {
  ScreenOnMemory screen;
  if (!screen.ok()) return state.SkipWithError("ScreenInit failed");
  DrawPage(0);
  SaveScreen();
  screen.TakeWrites();
  long writes = 0;
  for (auto _ : state) {
    Popup* popup = PopupOpen(10, 20, 13, 58, "OPTIMIZE MAP");
    WinPrintf("Original map had %d entries", 11, 22, 0, ' ', 0, 500);
    PopupClose(&popup);
    RefreshScreen();
    writes += screen.TakeWrites();
  }
  Report(state, writes);
}
BENCHMARK(BM_ScreenPopupAndRefresh);

}  // namespace
