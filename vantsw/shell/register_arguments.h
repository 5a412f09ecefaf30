#pragma once
// The operands of the register commands, parsed before anything is sent:
// "REG[:COUNT]" for a read, "REG=V[,V...]" for a write, a "3x" in front of
// REG for the input registers. Each parser returns false with the reason
// in *why (the command then ends with the bad-arguments status).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Register numbers as the program uses them everywhere: from 1, so the
// Modbus addresses 0..65535 are registers 1..65536.
inline constexpr long kLastRegisterNumber = 65536;

enum class RegisterSet { kHolding, kInput };

struct RegisterRange {
  RegisterSet set = RegisterSet::kHolding;
  int first = 1;
  int count = 1;
};

struct RegisterWrite {
  RegisterSet set = RegisterSet::kHolding;
  int first = 1;
  std::vector<uint16_t> values;
};

bool ParseRegisterRange(std::string_view text, RegisterRange* out, std::string* why);
bool ParseRegisterWrite(std::string_view text, RegisterWrite* out, std::string* why);

// One register value: decimal 0..65535, negative decimal down to -32768
// (16-bit two's complement), or 0x and up to four hexadecimal digits'
// worth (0x0..0xFFFF).
bool ParseRegisterValue(std::string_view text, uint16_t* value, std::string* why);

// --interval: seconds, a decimal fraction allowed, above 0 and at most a day.
bool ParseInterval(std::string_view text, double* seconds, std::string* why);
// --count: rounds, 1 or more.
bool ParseRoundCount(std::string_view text, long* rounds, std::string* why);
