#pragma once
// The module's registers as the master sees them: the holding (4x) set that
// carries the configuration, the actual layout, the statistics and the
// identification, and a separate input (3x) set for the tunnelled read.
//
// A few registers are alive rather than stored: the scan time moves on every
// read, and the status word, ring size and the two checksums follow the
// configuration. A register set explicitly (command line or protocol write)
// stops being alive and keeps the value it was given.
//
// Thread-safe: the line thread serves requests while a test looks on.

#include <bitset>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vantsim/live_statistics.h"

namespace vantsim {

// Sy/Max error codes the image answers with.
enum RegisterError : int {
  kRegOk = 0,
  kRegIllegalAddress = 3,
  kRegReadOnly = 9,
  kRegCountTooLarge = 16,
};

// Registers whose numbers the simulator knows by meaning.
namespace reg {
inline constexpr int kLayoutCount = 1025;      // intended layout
inline constexpr int kActualCount = 1282;      // actual layout, read only
inline constexpr int kActualFirst = 1283;
inline constexpr int kActualLast = 1537;       // 1538 doubles as device 1's counters
inline constexpr int kModuleErrors = 1794;
inline constexpr int kOption1 = 1795;
inline constexpr int kStatus = 1798;
inline constexpr int kScanTime = 1801;
inline constexpr int kRingWords = 1802;
inline constexpr int kLayoutChecksum = 1804;
inline constexpr int kMapChecksum = 1805;
inline constexpr int kMapFirst = 2049;
inline constexpr int kMapLast = 4548;
inline constexpr int kIdPort = 8176;
inline constexpr int kIdDescription = 8177;    // 10 registers, 20 characters
inline constexpr int kIdSignature = 8188;
inline constexpr std::uint16_t kSignature = 0x9990;
}  // namespace reg

class RegisterImage {
 public:
  static constexpr int kRegisters = 16384;  // the Sy/Max address space
  static constexpr int kMaxCount = 128;

  RegisterImage();  // a fresh module: see register_image.cpp

  // Protocol access. Return kRegOk or a Sy/Max error code; nothing changes
  // on failure.
  int ReadHolding(int first, int count, std::vector<std::uint16_t>* out);
  int WriteHolding(int first, const std::vector<std::uint16_t>& values);
  int ReadInput(int first, int count, std::vector<std::uint16_t>* out);
  int WriteInput(int first, const std::vector<std::uint16_t>& values);

  // Direct access for presets and tests; Set pins a live register.
  std::uint16_t Get(int reg);
  void Set(int reg, std::uint16_t value);
  void SetInput(int reg, std::uint16_t value);
  std::uint16_t GetInput(int reg);

  // The 5520-byte little-endian configuration record into 1025..4548.
  void LoadConfigRecord(const std::uint8_t* record);
  // The actual layout at 1282.. (at most 256 entries; more are cut).
  void SetActualLayout(const std::vector<std::uint16_t>& words);
  std::vector<std::uint16_t> IntendedLayout();
  void SetDescription(const std::string& text);  // padded/cut to 20
  void SetPortNumber(int port);                   // 0: no port shown
  // For tests: writes touching first..last are refused as read-only, until
  // lifted with on = false.
  void RefuseWrites(int first, int last, bool on = true);

 private:
  std::uint16_t Value(int reg);  // with live registers; lock held
  bool Writable(int reg) const;
  std::mutex mutex_;
  std::vector<std::uint16_t> holding_;  // [reg], index 0 unused
  std::vector<std::uint16_t> input_;
  std::bitset<kRegisters + 1> pinned_;
  std::bitset<kRegisters + 1> refused_;
  LiveStatistics stats_;  // counters written by the master keep counting
  unsigned scan_reads_ = 0;
};

}  // namespace vantsim
