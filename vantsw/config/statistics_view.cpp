/*
 * Shows the module's statistics in a popup that polls the link on every pass: page one lists fixed
 * statistic registers and a sticky status, later pages list error counters for 16 devices each.
 * Run loops reading, drawing and taking one key; redraw_ makes a page's form be drawn once after a
 * page change, and devices_read_ keeps another page's counters off screen. A failed read keeps old
 * values, puts the link's error on the bottom frame and pauses up to a second unless a key
 * arrives.
 */
#include "vantsw/config/statistics_view.h"

#include <cstdio>
#include <cstring>

#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/config/poll_pause.h"
#include "vantsw/ui/forms/fields.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {

const char* StickyStatusText(std::uint16_t status) {
  static const char* const kTexts[] = {
      "Ring complete",      "Layout matches",    "Outputs valid",          "Inputs valid",
      "Failure remote bus", "Failure local bus", "Module error",           "Reconfig request",
      "Halt / timeouts",    "Halt / Module CRC", "Halt / Last hop CRC",    "Map beyond max latency"};
  // Only a single set bit has a text: 0x0010 gives "Failure remote bus", 0x0011 gives "Unknown".
  if (status == 0) return "None";
  for (int bit = 0; bit < 12; ++bit)
    if (status == 1u << bit) return kTexts[bit];
  return "Unknown";
}

namespace {

// Popup corners; the inner area is rows 4..24, columns 7..68.
constexpr int kTop = 3, kLeft = 6, kBottom = 25, kRight = 69;
constexpr int kLastPage = kStatsPages - 1;
constexpr int kRightText = 80;

// Screen row, label and statistics register of one line of page one.
struct Row {
  int row;
  const char* label;
  int reg;
};
constexpr Row kPageOne[] = {
    {5, "Status Register", 1798},
    {6, "Health Register", 1799},
    {7, "Miscellaneous Errors", 1800},
    {8, "Scan Time", 1801},
    {9, "Ring Word Size", 1802},
    {10, "Failed Terminal Number", 1803},
    {11, "Layout Checksum", 1804},
    {12, "Map Checksum", 1805},
    {13, "Most Recent CRC Error Number", 1808},
    {14, "Most Recent Module Error Number", 1809},
    {15, "Loop Error Counter", 1811},
    {16, "Max Consecutive scans with loop errors", 1812},
    {17, "Timeout Error Counter", 1814},
    {18, "Internal no-send error counter", 1815},
    {19, "SLER Error Counter", 1816},
    {20, "Consecutive Error Counter", 1817},
    {21, "Max Consecutive Errors", 1818},
    {22, "Module Protection Enable", 1807},
    {23, "'Need Test'", 1819},
};

// A key typed at the console or queued; a typed one is queued for GetKey.
bool KeyTyped() {
  // ReadKey(0) takes the key, so it is pushed back with StuffKey for the GetKey in Run to find.
  if (KeysQueued() > 0) return true;
  const int key = ReadKey(0);
  if (key != 0) StuffKey(key);
  return key != 0;
}

class StatisticsView {
 public:
  void Run();

 private:
  LinkHandle* Link() const { return CurrentLink(); }
  void Label(int row, const char* text) { WinPrintf("%-61s", row, 8, 0, ' ', 0, text); }
  void DrawKeyLine();
  void DrawPageOneForm();
  void DrawPageOne();
  void DrawDeviceForm();
  void DrawDevices();
  void Zero();
  void ShowLinkState(bool ok);
  std::uint16_t Stat(int reg) const { return stats_[reg - kStatsFirst]; }

  int page_ = 0;
  bool redraw_ = true;
  std::uint16_t sticky_ = 0;
  std::uint16_t stats_[kStatsCount] = {};
  // Device counters: [0] the module's own, [1..16] the page's devices.
  std::uint16_t devices_[17] = {};
  // A page's counters are shown only once they were read for that page:
  // values left from another page would sit beside the wrong devices.
  bool devices_read_ = false;
  bool failing_ = false;  // the link's text is on the bottom frame
};

// The values stay on screen when a read fails; the link's own words on the
// bottom edge say that they are no longer fresh, until a read succeeds.
void StatisticsView::ShowLinkState(bool ok) {
  // Nothing to do when the frame already shows this state, so it is not redrawn on every pass.
  if (ok == !failing_) return;
  const int inner = kRight - kLeft - 1;
  // Restores the frame line, wiping any earlier error text.
  PutText("", kBottom, kLeft + 1, inner, kFrameHorizontal, 0);
  failing_ = !ok;
  if (ok) return;
  char text[kRightText];
  // inner is 62 columns; the text is cut to 58 characters plus a space each side, then centred: 60
  // characters start at column 7 + (62 - 60) / 2 = 8.
  std::snprintf(text, sizeof text, " %.*s ", inner - 4, LinkLastError(Link()));
  const int len = static_cast<int>(std::strlen(text));
  PutText(text, kBottom, kLeft + 1 + (inner - len) / 2, 0, ' ', kStyleAlert);
}

void StatisticsView::DrawKeyLine() {
  // Key names are written again in bright style at their columns; the page number goes before "of
  // 17".
  PutText("PgUp or PgDn for more data. Z to zero. ESC to exit.    of 17", 24, 8, 0, ' ', 0);
  PutText("PgUp", 24, 8, 0, ' ', kStyleBright);
  PutText("PgDn", 24, 16, 0, ' ', kStyleBright);
  PutText("Z", 24, 36, 0, ' ', kStyleBright);
  PutText("ESC", 24, 47, 0, ' ', kStyleBright);
  WinPrintf("%2i", 24, 60, 0, ' ', 0, page_ + 1);
}

void StatisticsView::DrawPageOneForm() {
  for (int row = kTop + 1; row < kBottom; ++row) PutText("", row, kLeft + 1, kRight - kLeft - 1, ' ', 0);
  Label(4, "'Sticky' Module Status");
  for (const Row& r : kPageOne) Label(r.row, r.label);
  DrawKeyLine();
}

void StatisticsView::DrawPageOne() {
  PutText(StickyStatusText(sticky_), 4, 46, 22, ' ', kTextRight | kStyleBright);
  for (const Row& r : kPageOne) {
    const std::uint16_t v = Stat(r.reg);
    // Status register in hex, protection enable as On/Off, all others as unsigned decimal.
    if (r.reg == 1798)
      WinPrintf("%04x", r.row, 64, 5, ' ', kTextRight | kStyleBright, v);
    else if (r.reg == 1807)
      PutText(v ? "   On" : "  Off", r.row, 63, 6, ' ', kTextRight | kStyleBright);
    else
      WinPrintf("%5u", r.row, 63, 6, ' ', kTextRight | kStyleBright, v);
  }
}

void StatisticsView::DrawDeviceForm() {
  for (int row = kTop + 1; row < kBottom; ++row) PutText("", row, kLeft + 1, kRight - kLeft - 1, ' ', 0);
  PutText(" Module Errors ", 4, 41, 0, ' ', kStyleHighlight);
  PutText(" CRC Errors ", 4, 57, 0, ' ', kStyleHighlight);
  Label(5, "VANT Error Counters");
  for (int i = 0; i < 16; ++i) {
    Label(6 + i, "Module     Error Counters");
    // Device numbers run 16 per page: page 1 shows 1..16, page 2 shows 17..32.
    WinPrintf("%3i", 6 + i, 15, 0, ' ', 0, 16 * page_ - 15 + i);
  }
  DrawKeyLine();
}

void StatisticsView::DrawDevices() {
  for (int i = 0; i < 17; ++i)
    WinPrintf("%12u %12u", 5 + i, 43, 25, ' ', kStyleBright, devices_[i] >> 8, devices_[i] & 0xFFu);
}

void StatisticsView::Zero() {
  static const std::uint16_t kZeros[16] = {};
  if (page_ == 0) {
    // Page one clears its block of registers; a device page clears the module's counter and the
    // page's 16 device counters. Write results are not checked; the next poll shows what the
    // module holds.
    LinkWriteRegisters(Link(), kZeroFirst, kZeroCount, kZeros);
  } else {
    LinkWriteRegisters(Link(), kModuleCounters, 1, kZeros);
    LinkWriteRegisters(Link(), kDeviceCounters + 16 * page_ - 15, 16, kZeros);
  }
  // The sticky status is held here, not on the module, so it is cleared too.
  sticky_ = 0;
}

void StatisticsView::Run() {
  Popup* popup = PopupOpen(kTop, kLeft, kBottom, kRight, "Statistics");
  for (;;) {
    // A failed read keeps the last values read.
    bool ok = LinkReadRegisters(Link(), kStatsFirst, kStatsCount, stats_) != 0;
    // PgDn past the last page lands here: the page is held at the last one and drawn on the next
    // pass, since redraw_ is still set.
    if (page_ < 0 || page_ > kLastPage) {
      page_ = kLastPage;
    } else if (page_ == 0) {
      if (redraw_) DrawPageOneForm();
      redraw_ = false;
      // A zero status keeps the last nonzero one shown, which makes it sticky until Z.
      if (Stat(kStatusCode) != 0) sticky_ = Stat(kStatusCode);
      DrawPageOne();
    } else {
      if (redraw_) {
        DrawDeviceForm();
        // A new page forgets the previous page's counters until its own are read.
        devices_read_ = false;
      }
      redraw_ = false;
      // Counters are read into a scratch array and copied only when both reads succeed, so a
      // failure cannot leave a mix of old and new values.
      std::uint16_t read[17];
      const bool read_ok = LinkReadRegisters(Link(), kModuleCounters, 1, read) &&
                           LinkReadRegisters(Link(), kDeviceCounters + 16 * page_ - 15, 16, read + 1);
      ok = ok && read_ok;
      if (read_ok) {
        for (int i = 0; i < 17; ++i) devices_[i] = read[i];
        devices_read_ = true;
      }
      if (devices_read_) DrawDevices();
    }
    ShowLinkState(ok);

    int key = GetKey(0);
    if (key == 0 && !Link()) {
      key = GetKey(-1);  // nothing to poll until F9 makes a link
    } else if (key == 0 && !ok && PauseForKey(kPollPauseAfterFailure, KeyTyped)) {
      key = GetKey(0);  // a link that fails at once is not asked again at once
    }
    // No key: poll again.
    if (key == 0) continue;
    switch (key) {
      case kKeyPageDown:
        ++page_;
        redraw_ = true;
        break;
      case kKeyPageUp:
        // PgUp on page one stays there but still redraws.
        if (page_ > 0) --page_;
        redraw_ = true;
        break;
      case 'Z':
      case 'z':
      case '0':
        Zero();
        break;
      case kKeyF9:
        ConfigureThisComputer();
        IdentifyModule("VANT");
        redraw_ = true;
        break;
      case kKeyEsc:
        PopupClose(&popup);
        Setup().key_pending = 0;
        return;
      default:
        Beep();
        break;
    }
  }
}

}  // namespace

// Each call starts from a new view: page one, sticky status cleared, no counters read.
void RunStatisticsView() { StatisticsView().Run(); }

}  // namespace vantsw::config
