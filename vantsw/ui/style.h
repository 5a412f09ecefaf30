#pragma once
// Style codes of the shadow screen and the console colours they stand for.
// Bit 0 highlighted (inverse), bit 1 bright, bit 2 alert.

#include <cstdint>

inline constexpr int kStyleNormal = 0;      // light grey on blue
inline constexpr int kStyleHighlight = 1;   // blue on light grey
inline constexpr int kStyleBright = 2;      // yellow on blue
inline constexpr int kStyleHighBright = 3;  // yellow on light grey
inline constexpr int kStyleAlert = 4;       // light red on blue
inline constexpr int kStyleHighAlert = 5;   // light red on light grey
inline constexpr int kStyleAll = 7;         // light red on brown

// The screen's resting colour, set back after every run.
inline constexpr int kAttrNormal = 0x17;

// Console attribute (background high nibble, foreground low) of a style.
int StyleAttribute(int style);
