/*
 * Holds the module's holding and input registers, numbered from 1, in vectors of kRegisters + 1
 * words behind one mutex. Reads go through Value in a fixed order: a live statistics value, then a
 * pinned stored word, then a computed register (scan time, ring size, status, checksums), and
 * otherwise the stored word. Protocol writes check every target before changing any of them, and
 * then either pin each register or restart a statistics counter. The direct setters pin too. The
 * config loader, the layout setter and the identity setters fill fixed register ranges from
 * outside data.
 */
#include "vantsim/register_image.h"

#include <algorithm>

namespace vantsim {

namespace {

// Words per device for the length code in bits 8-12 of a layout word; the
// module needs this to size its ring. Codes without a width count as 0.
int LayoutWidth(std::uint16_t word) {
  static constexpr int kWidth[32] = {0, 1, 2,  3,  4,  5,  8,  9,  0,  0,  0,
                                     0, 0, 0,  6,  7,  0,  0,  16, 24, 32, 10,
                                     12, 14, 0, 0, 0, 0, 0, 0, 0, 0};
  // The length code is five bits, (word >> 8) & 0x1F, so 0x0233 reads table entry 2.
  return kWidth[(word >> 8) & 0x1F];
}

constexpr int kDemoCounters[][2] = {
    // A few non-zero error counters, so that zeroing them shows.
    {1811, 3}, {1814, 1}, {1816, 2}, {1539, 0x0102},
};

}  // namespace

RegisterImage::RegisterImage()
    : holding_(kRegisters + 1, 0), input_(kRegisters + 1, 0) {
  holding_[reg::kOption1 + 2] = 13;  // 9600 baud, even parity, BCC
  // A small ring the module has "found": a digital input, a digital output
  // and an analog I/O device, so an empty module still has something to show.
  holding_[reg::kActualCount] = 3;
  holding_[reg::kActualFirst + 0] = 0x0102;
  holding_[reg::kActualFirst + 1] = 0x0101;
  holding_[reg::kActualFirst + 2] = 0x0233;
  // Each pair is a register number and its starting value.
  for (const auto& c : kDemoCounters) holding_[c[0]] = static_cast<std::uint16_t>(c[1]);
  holding_[reg::kIdPort] = 0;
  SetDescription("VANT IBS MASTER");
  holding_[reg::kIdSignature] = reg::kSignature;
}

bool RegisterImage::Writable(int r) const {
  // Test refusals are checked first and override every other rule.
  if (refused_[r]) return false;
  // What the module itself owns: the ring it found and its identity.
  if (r >= reg::kActualCount && r <= reg::kActualLast) return false;
  if (r >= reg::kIdPort && r <= reg::kIdSignature) return false;
  return true;
}

std::uint16_t RegisterImage::Value(int r) {
  // Statistics registers stay live until pinned, and stats_ receives the stored word along with
  // the register number.
  if (!pinned_[r] && LiveStatistics::Moves(r)) return stats_.Value(r, holding_[r]);
  if (pinned_[r]) return holding_[r];
  switch (r) {
    case reg::kScanTime: {
      // Tenths of a millisecond, wandering around a base that grows with the
      // ring, as a real scan does.
      static constexpr int kWobble[] = {0, 3, 1, 4, 2, 5, 1, 3};
      // This goes back through Value, so a pinned ring size also steers the scan time. With 6 ring
      // words the base is 38, and the eight-entry table repeats every eight reads.
      const int base = 20 + 3 * Value(reg::kRingWords);
      return static_cast<std::uint16_t>(base + kWobble[scan_reads_++ % 8]);
    }
    case reg::kRingWords: {
      int words = 0;
      // At most 256 actual devices are summed, whatever the count register holds.
      const int n = std::min<int>(holding_[reg::kActualCount], 256);
      for (int i = 0; i < n; ++i) words += LayoutWidth(holding_[reg::kActualFirst + i]);
      return static_cast<std::uint16_t>(words);
    }
    case reg::kStatus: {
      std::uint16_t status = 0x0001;  // ring complete
      const int n = holding_[reg::kLayoutCount];
      // The intended entries, from kLayoutCount + 1, must match the actual count and every actual
      // entry; a count over 256 never matches.
      bool match = n == holding_[reg::kActualCount] && n <= 256;
      for (int i = 0; match && i < n; ++i)
        match = holding_[reg::kLayoutCount + 1 + i] == holding_[reg::kActualFirst + i];
      if (match) status |= 0x0002;
      if (!(holding_[reg::kOption1] & 1)) status |= 0x0004;  // outputs not disabled
      // Like 0x0001, this bit is always set.
      status |= 0x0008;
      return status;
    }
    case reg::kLayoutChecksum: {
      std::uint16_t sum = 0;
      const int n = std::min<int>(holding_[reg::kLayoutCount], 256);
      // Sums the count word itself and its n entries: a count of 3 adds registers 1025 to 1028.
      for (int i = 0; i <= n; ++i) sum = static_cast<std::uint16_t>(sum + holding_[reg::kLayoutCount + i]);
      return sum;
    }
    case reg::kMapChecksum: {
      std::uint16_t sum = 0;
      // Up to 500 five-word entries from 2049, which ends exactly at 4548; summing stops at the
      // first entry with a zero among its first three words.
      for (int e = 0; e < 500; ++e) {
        const int base = reg::kMapFirst + 5 * e;
        if (!holding_[base] || !holding_[base + 1] || !holding_[base + 2]) break;
        for (int k = 0; k < 5; ++k) sum = static_cast<std::uint16_t>(sum + holding_[base + k]);
      }
      return sum;
    }
    default:
      return holding_[r];
  }
}

int RegisterImage::ReadHolding(int first, int count, std::vector<std::uint16_t>* out) {
  if (count < 1 || count > kMaxCount) return kRegCountTooLarge;
  // Checked before locking, so a bad request neither takes the lock nor ticks the statistics. For
  // example, first 16380 with count 10 would end at 16389, past 16384, and is refused.
  if (first < 1 || first + count - 1 > kRegisters) return kRegIllegalAddress;
  std::lock_guard<std::mutex> lock(mutex_);
  // One tick per read request that touches the statistics area, however many registers it covers.
  if (LiveStatistics::InArea(first, count)) stats_.Tick();
  out->clear();
  for (int r = first; r < first + count; ++r) out->push_back(Value(r));
  return kRegOk;
}

void RegisterImage::RefuseWrites(int first, int last, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bounds are clamped to 1..kRegisters, so parts out of range touch nothing.
  for (int r = std::max(first, 1); r <= std::min(last, kRegisters); ++r) refused_[r] = on;
}

int RegisterImage::WriteHolding(int first, const std::vector<std::uint16_t>& values) {
  const int count = static_cast<int>(values.size());
  if (count < 1 || count > kMaxCount) return kRegCountTooLarge;
  if (first < 1 || first + count - 1 > kRegisters) return kRegIllegalAddress;
  std::lock_guard<std::mutex> lock(mutex_);
  // Every register is checked before any is written, so a refused write leaves the image
  // unchanged.
  for (int r = first; r < first + count; ++r)
    if (!Writable(r)) return kRegReadOnly;
  for (int i = 0; i < count; ++i) {
    holding_[first + i] = values[i];
    if (LiveStatistics::Counts(first + i))
      stats_.Restart(first + i);  // zeroed, and counting on from there
    else
      pinned_[first + i] = true;
  }
  return kRegOk;
}

int RegisterImage::ReadInput(int first, int count, std::vector<std::uint16_t>* out) {
  if (count < 1 || count > kMaxCount) return kRegCountTooLarge;
  if (first < 1 || first + count - 1 > kRegisters) return kRegIllegalAddress;
  std::lock_guard<std::mutex> lock(mutex_);
  // Input registers are plain storage, with nothing live.
  out->assign(input_.begin() + first, input_.begin() + first + count);
  return kRegOk;
}

int RegisterImage::WriteInput(int first, const std::vector<std::uint16_t>& values) {
  const int count = static_cast<int>(values.size());
  if (count < 1 || count > kMaxCount) return kRegCountTooLarge;
  if (first < 1 || first + count - 1 > kRegisters) return kRegIllegalAddress;
  std::lock_guard<std::mutex> lock(mutex_);
  std::copy(values.begin(), values.end(), input_.begin() + first);
  return kRegOk;
}

std::uint16_t RegisterImage::Get(int r) {
  // A register out of range reads as 0, and the setters ignore it instead of returning an error
  // code.
  if (r < 1 || r > kRegisters) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return Value(r);
}

void RegisterImage::Set(int r, std::uint16_t value) {
  if (r < 1 || r > kRegisters) return;
  std::lock_guard<std::mutex> lock(mutex_);
  holding_[r] = value;
  pinned_[r] = true;
}

std::uint16_t RegisterImage::GetInput(int r) {
  if (r < 1 || r > kRegisters) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return input_[r];
}

void RegisterImage::SetInput(int r, std::uint16_t value) {
  if (r < 1 || r > kRegisters) return;
  std::lock_guard<std::mutex> lock(mutex_);
  input_[r] = value;
}

void RegisterImage::LoadConfigRecord(const std::uint8_t* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto word = [&](int offset) {
    // Low byte first. The record must hold 5520 bytes, because the map's last word ends at byte
    // 520 + 2 * 2500.
    return static_cast<std::uint16_t>(record[offset] | record[offset + 1] << 8);
  };
  // Layout count and entries: bytes 0..513 from register 1025.
  for (int i = 0; i < 257; ++i) holding_[reg::kLayoutCount + i] = word(2 * i);
  // Option words 1..3: bytes 514..519.
  for (int i = 0; i < 3; ++i) holding_[reg::kOption1 + i] = word(514 + 2 * i);
  // Map: bytes 520..5519 from register 2049.
  for (int i = 0; i < 2500; ++i) holding_[reg::kMapFirst + i] = word(520 + 2 * i);
}

void RegisterImage::SetActualLayout(const std::vector<std::uint16_t>& words) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Entries beyond 256 are cut, and the unused slots among the 256 are zeroed so that no device
  // from an earlier layout remains.
  const int n = std::min<int>(static_cast<int>(words.size()), 256);
  holding_[reg::kActualCount] = static_cast<std::uint16_t>(n);
  for (int i = 0; i < 256; ++i)
    holding_[reg::kActualFirst + i] = i < n ? words[i] : 0;
}

std::vector<std::uint16_t> RegisterImage::IntendedLayout() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Capped at 256 entries, because the count register can hold a larger number.
  const int n = std::min<int>(holding_[reg::kLayoutCount], 256);
  return {holding_.begin() + reg::kLayoutCount + 1,
          holding_.begin() + reg::kLayoutCount + 1 + n};
}

void RegisterImage::SetDescription(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto ch = [&](std::size_t k) -> std::uint8_t {
    return k < text.size() ? static_cast<std::uint8_t>(text[k]) : ' ';
  };
  for (int i = 0; i < 10; ++i)
    holding_[reg::kIdDescription + i] = static_cast<std::uint16_t>(ch(2 * i) << 8 | ch(2 * i + 1));
}

void RegisterImage::SetPortNumber(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bit 7 of the high byte says "this is one of several ports"; the low byte
  // is its number.
  holding_[reg::kIdPort] = port > 0 ? static_cast<std::uint16_t>(0x8000 | (port & 0xFF)) : 0;
}

}  // namespace vantsim
