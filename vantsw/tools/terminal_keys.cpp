#include "vantsw/tools/terminal_keys.h"

#include <cstdlib>

namespace {

// A sequence longer than this is nothing a keyboard sends.
constexpr size_t kLongestSequence = 24;

int Scan(int scan) { return PrefixedKey(scan); }

// The numbers of a parameter string such as "1;5".
void Params(const std::string& p, int* first, int* modifier) {
  *first = 1;
  *modifier = 1;
  if (p.empty()) return;
  const char* s = p.c_str();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end != s) *first = static_cast<int>(v);
  if (*end == ';') {
    const char* m = end + 1;
    v = std::strtol(m, &end, 10);
    if (end != m) *modifier = static_cast<int>(v);
  }
}

// Keys of the "Esc [ number ~" family (xterm, tmux, screen, Linux console,
// rxvt): the number says which key.
int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Scan(kScanHome);
    case 2: return Scan(kScanInsert);
    case 3: return Scan(kScanDelete);
    case 4: case 8: return Scan(kScanEnd);
    case 5: return Scan(kScanPageUp);
    case 6: return Scan(kScanPageDown);
    case 11: return Scan(kScanF1);
    case 12: return Scan(kScanF2);
    case 13: return Scan(kScanF3);
    case 14: return Scan(kScanF4);
    case 15: return Scan(kScanF5);
    case 17: return Scan(kScanF6);
    case 18: return Scan(kScanF7);
    case 19: return Scan(kScanF8);
    case 20: return Scan(kScanF9);
    case 21: return Scan(kScanF10);
    case 23: return Scan(kScanF11);
    case 24: return Scan(kScanF12);
    default: return Scan(kScanOther);
  }
}

// Keys named by the final letter (arrows, Home, End, F1..F4).
int LetterKey(char f) {
  switch (f) {
    case 'A': return Scan(kScanUp);
    case 'B': return Scan(kScanDown);
    case 'C': return Scan(kScanRight);
    case 'D': return Scan(kScanLeft);
    case 'H': return Scan(kScanHome);
    case 'F': return Scan(kScanEnd);
    case 'P': return Scan(kScanF1);
    case 'Q': return Scan(kScanF2);
    case 'R': return Scan(kScanF3);
    case 'S': return Scan(kScanF4);
    default: return Scan(kScanOther);
  }
}

bool IsEnd(int key) { return key == Scan(kScanEnd); }

// Esc [ params final. A key with modifiers has another scan code on a PC,
// which the emulator ignores; only Ctrl-End matters.
int DecodeCsi(const std::string& p, char f) {
  if (!p.empty() && (p[0] == '<' || p[0] == '?' || p[0] == '>')) return Scan(kScanOther);
  int number, modifier;
  Params(p, &number, &modifier);
  const bool ctrl = modifier > 1 && ((modifier - 1) & 4);
  if (f == '~' || f == '^' || f == '$' || f == '@') {
    const int key = TildeKey(number);
    // rxvt: '^' is Ctrl, '$' Shift, '@' Ctrl-Shift.
    if ((f == '^' || ctrl) && IsEnd(key)) return Scan(kScanCtrlEnd);
    if (f != '~' || modifier > 1) return Scan(kScanOther);
    return key;
  }
  const int key = LetterKey(f);
  if (ctrl && IsEnd(key)) return Scan(kScanCtrlEnd);
  if (modifier > 1) return Scan(kScanOther);
  return key;
}

// Esc O params final: F1..F4, arrows, Home and End in the terminal's
// application mode; the keypad's Enter and digits as the bytes they mean.
int DecodeSs3(const std::string& p, char f) {
  if (f == 'M' && p.empty()) return '\r';
  if (f >= 'p' && f <= 'y' && p.empty()) return '0' + (f - 'p');
  int number, modifier;
  Params(p, &number, &modifier);
  // Older xterms put the modifier alone: Esc O 5 F.
  if (p.find(';') == std::string::npos && !p.empty()) modifier = number;
  const int key = LetterKey(f);
  const bool ctrl = modifier > 1 && ((modifier - 1) & 4);
  if (ctrl && IsEnd(key)) return Scan(kScanCtrlEnd);
  if (modifier > 1) return Scan(kScanOther);
  return key;
}

bool IsParam(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void TerminalKeyDecoder::Finish(int key, std::vector<int>* keys) {
  held_.clear();
  keys->push_back(key);
}

void TerminalKeyDecoder::GiveBack(std::vector<int>* keys) {
  for (char c : held_) keys->push_back(static_cast<uint8_t>(c));
  held_.clear();
}

void TerminalKeyDecoder::Timeout(std::vector<int>* keys) { GiveBack(keys); }

void TerminalKeyDecoder::Feed(uint8_t b, std::vector<int>* keys) {
  if (held_.empty()) {
    if (b == 0x1B) held_.push_back('\x1b');
    else keys->push_back(b);
    return;
  }
  if (held_.size() == 1) {
    if (b == '[' || b == 'O') {
      held_.push_back(static_cast<char>(b));
      return;
    }
    // Esc and a key that starts no sequence: both as typed.
    GiveBack(keys);
    Feed(b, keys);
    return;
  }
  const bool csi = held_[1] == '[';
  const std::string params = held_.substr(2);
  if (csi && held_ == "\x1b[" && b == '[') {  // Linux console: Esc [ [ A = F1
    held_.push_back('[');
    return;
  }
  if (csi && held_ == "\x1b[[") {
    if (b >= 'A' && b <= 'E') return Finish(Scan(kScanF1 + (b - 'A')), keys);
    if (IsFinal(b)) return Finish(Scan(kScanOther), keys);
  } else if (held_.size() < kLongestSequence) {
    if (IsParam(b) || (csi && IsIntermediate(b) && b != '$')) {
      held_.push_back(static_cast<char>(b));
      return;
    }
    if (IsFinal(b) || (csi && b == '$'))
      return Finish(csi ? DecodeCsi(params, static_cast<char>(b)) : DecodeSs3(params, static_cast<char>(b)),
                    keys);
  }
  // Not a sequence after all: everything as typed.
  GiveBack(keys);
  Feed(b, keys);
}

std::vector<int> DecodeTerminalKeys(const std::string& bytes) {
  TerminalKeyDecoder d;
  std::vector<int> keys;
  for (char c : bytes) d.Feed(static_cast<uint8_t>(c), &keys);
  d.Timeout(&keys);
  return keys;
}
