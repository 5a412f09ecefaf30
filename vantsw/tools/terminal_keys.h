// Keys of the terminal emulator. It reads the keyboard raw: an ordinary key
// is the byte the terminal sent, passed on to the device unchanged; a
// function or cursor key is the escape sequence the terminal sent for it,
// decoded here into the PC scan code the emulator's key table is written
// in. xterm, tmux, screen and the Linux console (and rxvt) are known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A decoded key: 0..255 an ordinary byte; kPrefixedKey | scan code a
// function or cursor key. Scan code 0 stands for a key the table has no
// code for (a modified function key, a mouse or paste marker): ignored.
inline constexpr int kPrefixedKey = 0x100;
inline constexpr int kNoTerminalKey = -1;

enum TerminalScan : int {
  kScanOther = 0x00,
  kScanF1 = 0x3B,
  kScanF2 = 0x3C,
  kScanF3 = 0x3D,
  kScanF4 = 0x3E,
  kScanF5 = 0x3F,
  kScanF6 = 0x40,
  kScanF7 = 0x41,
  kScanF8 = 0x42,
  kScanF9 = 0x43,
  kScanF10 = 0x44,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPageUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPageDown = 0x51,
  kScanInsert = 0x52,
  kScanDelete = 0x53,
  kScanCtrlEnd = 0x75,
  kScanF11 = 0x85,
  kScanF12 = 0x86,
};

inline constexpr int PrefixedKey(int scan) { return kPrefixedKey | scan; }

// Turns the bytes typed at a terminal into keys. An escape sequence that
// stops half way (a lone Esc, or Esc and a letter typed by hand) is given
// out byte by byte once the caller says no more bytes came (Timeout).
class TerminalKeyDecoder {
 public:
  // Appends the keys the byte completes to *keys.
  void Feed(uint8_t byte, std::vector<int>* keys);
  // The terminal has been quiet for a while: what is held is plain bytes.
  void Timeout(std::vector<int>* keys);
  // True while part of a sequence is held.
  bool Pending() const { return !held_.empty(); }

 private:
  void Finish(int key, std::vector<int>* keys);
  void GiveBack(std::vector<int>* keys);
  std::string held_;  // the sequence so far, from its Esc
};

// The whole of `bytes` decoded, with a timeout at the end (tests, pastes).
std::vector<int> DecodeTerminalKeys(const std::string& bytes);
