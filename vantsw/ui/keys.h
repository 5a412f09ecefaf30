#pragma once
// The program's key codes: one byte per key, shared by all of vantsw.
// Printable characters, Enter, Esc, Tab, line feed and control characters
// not listed here arrive as their own code.

inline constexpr int kKeyTab = 9;
inline constexpr int kKeyLineFeed = 10;  // ctrl-J
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyRubout = 0x7F;  // what /D on the command line pushes

inline constexpr int kKeyBackTab = 0x89;  // produced only by StuffKeys or byte 0x89
inline constexpr int kKeyDown = 0x8A;
inline constexpr int kKeyUp = 0x8B;
inline constexpr int kKeyLeft = 0x8C;
inline constexpr int kKeyRight = 0x8D;

inline constexpr int kKeyF1 = 0x91;
inline constexpr int kKeyF2 = 0x92;
inline constexpr int kKeyF3 = 0x93;
inline constexpr int kKeyF4 = 0x94;
inline constexpr int kKeyF5 = 0x95;
inline constexpr int kKeyF6 = 0x96;
inline constexpr int kKeyF7 = 0x97;
inline constexpr int kKeyF8 = 0x98;
inline constexpr int kKeyF9 = 0x99;
inline constexpr int kKeyF10 = 0x9A;

inline constexpr int kKeyHome = 0xB1;       // also ctrl-A
inline constexpr int kKeyEnd = 0xB2;        // also ctrl-G
inline constexpr int kKeyCtrlY = 0xB3;
inline constexpr int kKeyCtrlD = 0xB4;
inline constexpr int kKeyCtrlU = 0xB5;
inline constexpr int kKeyCtrlF = 0xB6;
inline constexpr int kKeyCtrlR = 0xB7;
inline constexpr int kKeyDelete = 0xB8;     // also ctrl-V
inline constexpr int kKeyBackspace = 0xB9;  // also ctrl-H
inline constexpr int kKeyPageDown = 0xBA;
inline constexpr int kKeyPageUp = 0xBB;

// What MapInputKey returns for Insert: never handed to callers, it toggles
// insert mode inside ReadKey.
inline constexpr int kKeyInsertMarker = -2;

// Maps one backend input (a byte or an InputKey, see console.h) to a key
// code; 0 for keys the program ignores, kKeyInsertMarker for Insert.
int MapInputKey(int input);
