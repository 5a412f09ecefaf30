#pragma once
// The program's keys, shared by all of vantsw. A key is either a character
// or a command key, and the two never share a number:
// - characters are 0..0xFF: a byte of the PC code page the screen is kept
//   in (0x82 is e acute), Enter, Esc, Tab, line feed and the control
//   characters not listed below;
// - command keys are kKeyBase + their one-byte code (F1 is code 0x91), the
//   code the program's key strings are written in (exit-key sets,
//   StuffKeys, command-line keystrokes), whose upper half the code page's
//   letters would otherwise share: a typed letter must never act as F7.

inline constexpr int kKeyTab = 9;
inline constexpr int kKeyLineFeed = 10;  // ctrl-J
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyRubout = 0x7F;  // what /D on the command line pushes

inline constexpr int kKeyBase = 0x100;

// A typed character that the code page lacks: no field can store it, so
// every screen refuses it with its usual beep, as any key it has no use for.
inline constexpr int kKeyForeignCharacter = kKeyBase;
inline constexpr int kKeyBackTab = kKeyBase + 0x89;  // Shift-Tab, or StuffKeys
inline constexpr int kKeyDown = kKeyBase + 0x8A;
inline constexpr int kKeyUp = kKeyBase + 0x8B;
inline constexpr int kKeyLeft = kKeyBase + 0x8C;
inline constexpr int kKeyRight = kKeyBase + 0x8D;

inline constexpr int kKeyF1 = kKeyBase + 0x91;
inline constexpr int kKeyF2 = kKeyBase + 0x92;
inline constexpr int kKeyF3 = kKeyBase + 0x93;
inline constexpr int kKeyF4 = kKeyBase + 0x94;
inline constexpr int kKeyF5 = kKeyBase + 0x95;
inline constexpr int kKeyF6 = kKeyBase + 0x96;
inline constexpr int kKeyF7 = kKeyBase + 0x97;
inline constexpr int kKeyF8 = kKeyBase + 0x98;
inline constexpr int kKeyF9 = kKeyBase + 0x99;
inline constexpr int kKeyF10 = kKeyBase + 0x9A;

inline constexpr int kKeyHome = kKeyBase + 0xB1;       // also ctrl-A
inline constexpr int kKeyEnd = kKeyBase + 0xB2;        // also ctrl-G
inline constexpr int kKeyCtrlY = kKeyBase + 0xB3;
inline constexpr int kKeyCtrlD = kKeyBase + 0xB4;
inline constexpr int kKeyCtrlU = kKeyBase + 0xB5;
inline constexpr int kKeyCtrlF = kKeyBase + 0xB6;
inline constexpr int kKeyCtrlR = kKeyBase + 0xB7;
inline constexpr int kKeyDelete = kKeyBase + 0xB8;     // also ctrl-V
inline constexpr int kKeyBackspace = kKeyBase + 0xB9;  // also ctrl-H
inline constexpr int kKeyPageDown = kKeyBase + 0xBA;
inline constexpr int kKeyPageUp = kKeyBase + 0xBB;

// What MapInputKey returns for Insert: never handed to callers, it toggles
// insert mode inside ReadKey.
inline constexpr int kKeyInsertMarker = -2;

// Maps one backend input (a byte or an InputKey, see console.h) to a key;
// 0 for keys the program ignores, kKeyInsertMarker for Insert.
int MapInputKey(int input);

// The key for a one-byte key code of a key string: codes below 0x80 are
// characters, the others command keys.
inline constexpr int KeyFromCode(unsigned char code) { return code < 0x80 ? code : kKeyBase + code; }
// The one-byte code that stands for a key in a key string. Only for keys
// that have one: ASCII characters and command keys.
inline constexpr char KeyCode(int key) { return static_cast<char>(key & 0xFF); }
// A character (code page byte, control characters included), as opposed
// to a command key.
inline constexpr bool IsCharacterKey(int key) { return key >= 0 && key < kKeyBase; }
// Anything typed as a character, the code page's or not: what a screen
// refuses with a beep when no field takes it.
inline constexpr bool IsTypedCharacter(int key) { return IsCharacterKey(key) || key == kKeyForeignCharacter; }
