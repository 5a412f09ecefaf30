#pragma once
// The busy sign at row 1, column 80, turned while the program waits for the
// module. A few steps a second say "working" as well as sixty would, and a
// polling screen with nothing new to show then costs a serial console a
// few dozen bytes a second instead of two kilobytes.

#include <chrono>

inline constexpr std::chrono::milliseconds kSpinnerStep{250};

class Spinner {
 public:
  // frames: the four characters it turns through, in order.
  explicit Spinner(const char* frames) : frames_(frames) {}
  // Draws the next frame unless the last one is less than kSpinnerStep old
  // by the screen's clock. Call it as often as convenient.
  void Turn();

 private:
  const char* frames_;
  unsigned step_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};
