// Module identification without a screen: the registers to description.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kIdentFirstRegister = 8176;
inline constexpr int kIdentRegisterCount = 13;  // 8176..8188

enum class ModuleIdentity { kOk, kNoSignature, kWrongModel };

// regs[0] is register 8176 (bit 15: the module sits behind a port, low
// byte its number), regs[1..10] the 20-character description, high byte
// first, regs[12] the signature 0x9990.
ModuleIdentity DescribeModule(const uint16_t regs[kIdentRegisterCount], const char* expected,
                              std::string* description);
