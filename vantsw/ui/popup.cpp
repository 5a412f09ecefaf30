// Popups save the shadow cells they cover and put them back on close.
#include "vantsw/ui/popup.h"

#include <cstring>
#include <new>

#include "vantsw/ui/screen_state.h"

// Corners go through NormRow/NormCol to 0-based values, and the covered cells are copied out
// before the frame is drawn, so that PopupClose can put them back.
Popup* PopupOpen(int top, int left, int bottom, int right, const char* title) {
  ScreenState& s = Screen();
  const int top0 = NormRow(top), left0 = NormCol(left);
  const int bottom0 = NormRow(bottom), right0 = NormCol(right);
  // An inverted rectangle returns null before anything is allocated, linked or drawn.
  if (bottom0 < top0 || right0 < left0) return nullptr;
  const int height = bottom0 - top0 + 1, width = right0 - left0 + 1;

  Popup* p = new (std::nothrow) Popup;
  if (!p) return nullptr;
  p->top = static_cast<int16_t>(top0);
  p->left = static_cast<int16_t>(left0);
  p->bottom = static_cast<int16_t>(bottom0);
  p->right = static_cast<int16_t>(right0);
  // Row r of the saved rectangle starts at element r * width: with width 39, row 2 starts at
  // element 78.
  p->chars.resize(height * width);
  p->styles.resize(height * width);
  for (int r = 0; r < height; ++r) {
    std::memcpy(&p->chars[r * width], s.chars + CellIndex(top0 + r, left0), width);
    std::memcpy(&p->styles[r * width], s.styles + CellIndex(top0 + r, left0), width);
  }
  // Appended at the tail, so the list runs in opening order and the newest popup is popupTail.
  p->prev = s.popupTail;
  if (s.popupTail)
    s.popupTail->next = p;
  else
    s.popupHead = p;
  s.popupTail = p;

  // Drawn from the normalised corners, so a window pushed past the left
  // edge still gets a frame of the right width.
  DrawBox(top0 + 1, left0 + 1, bottom0 + 1, right0 + 1, 1);
  if (title && *title) {
    // A title wider than the window is cut to it: written past the saved
    // rectangle it would stay on the screen after the popup closes.
    int len = static_cast<int>(std::strlen(title));
    if (len > width) len = width;
    // Centred between the 1-based frame corners: with corners 20 and 58 and a 12-character title,
    // (20 + 58 + 1 - 12) / 2 = 33, so the title spans columns 33 to 44.
    PutText(title, top0 + 1, (left0 + 1 + right0 + 1 + 1 - len) / 2, len, ' ', 0x31);
  }
  return p;
}

// Takes 1-based corners. Unframed, each row is overwritten with spaces in style 0. Framed, each
// edge row is its corner padded with the horizontal piece to w = right - left cells, and the right
// corner goes at column right.
void DrawBox(int top, int left, int bottom, int right, int framed) {
  if (!framed) {
    for (int r = top; r <= bottom; ++r) PutText("", r, left, right - left + 1, ' ', 0);
    return;
  }
  const int w = right - left;
  char one[2] = {0, 0};
  auto put = [&](char c, int row, int col, int width, char fill) {
    one[0] = c;
    PutText(one, row, col, width, static_cast<uint8_t>(fill), 0);
  };
  put(kFrameTopLeft, top, left, w, kFrameHorizontal);
  put(kFrameTopRight, top, right, 0, ' ');
  for (int r = top + 1; r < bottom; ++r) {
    put(kFrameVertical, r, left, w, ' ');
    put(kFrameVertical, r, right, 0, ' ');
  }
  put(kFrameBottomLeft, bottom, left, w, kFrameHorizontal);
  put(kFrameBottomRight, bottom, right, 0, ' ');
}

void PopupClose(Popup** handle) {
  if (!handle || !*handle) return;
  ScreenState& s = Screen();
  Popup* p = *handle;
  *handle = nullptr;

  if (p->prev) p->prev->next = p->next; else s.popupHead = p->next;
  if (p->next) p->next->prev = p->prev; else s.popupTail = p->prev;

  const int width = p->right - p->left + 1;
  for (int r = p->top; r <= p->bottom; ++r) {
    const uint8_t* savedChars = &p->chars[(r - p->top) * width];
    const uint8_t* savedStyles = &p->styles[(r - p->top) * width];
    int c = 0;
    // Cells that already match the saved copy are skipped. From the first cell that differs, a run
    // extends over every following cell with the same saved style, whether it matches or not, and
    // goes to the shadow and the terminal in one write. Saved styles 0 0 2 with cell 0 changed
    // give one run of cells 0 and 1.
    while (c < width) {
      const int idx = CellIndex(r, p->left + c);
      if (s.chars[idx] == savedChars[c] && s.styles[idx] == savedStyles[c]) {
        ++c;
        continue;
      }
      const int style = savedStyles[c];
      int e = c;
      while (e < width && savedStyles[e] == style) {
        const int k = CellIndex(r, p->left + e);
        s.chars[k] = savedChars[e];
        s.styles[k] = savedStyles[e];
        ++e;
      }
      SetStyleAttr(style);
      SetCursorPos(r, p->left + c);
      WriteRun(reinterpret_cast<const char*>(savedChars + c), e - c);
      ResetAttr();
      c = e;
    }
  }
  delete p;
}

Popup* PopupListHead() { return Screen().popupHead; }

int PopupCount() {
  int n = 0;
  for (Popup* p = Screen().popupHead; p; p = p->next) ++n;
  return n;
}
