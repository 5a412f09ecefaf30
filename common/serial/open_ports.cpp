#include "common/serial/open_ports.h"

#include <sys/ioctl.h>

#include <atomic>

namespace serial {
namespace {

// More than any program of ours opens at once.
constexpr int kSlots = 16;

struct Slot {
  std::atomic<bool> taken{false};
  // Published last (release), read first (acquire): a handler that sees
  // the descriptor sees the settings written before it.
  std::atomic<int> fd{-1};
  bool have_tio = false;
  struct termios tio {};
  bool have_rs485 = false;
  struct serial_rs485 rs485 {};
  std::atomic<bool> rs485_written{false};
};

Slot g_slots[kSlots];

}  // namespace

void RestoreOpenPorts() {
  for (Slot& s : g_slots) {
    const int fd = s.fd.load(std::memory_order_acquire);
    if (fd < 0) continue;
    if (s.rs485_written.load() && s.have_rs485) ioctl(fd, TIOCSRS485, &s.rs485);
    if (s.have_tio) tcsetattr(fd, TCSANOW, &s.tio);
  }
}

int RecordOpenPort(int fd, const struct termios* tio, const struct serial_rs485* rs485) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    bool expected = false;
    if (!s.taken.compare_exchange_strong(expected, true)) continue;
    s.have_tio = tio != nullptr;
    if (tio) s.tio = *tio;
    s.have_rs485 = rs485 != nullptr;
    if (rs485) s.rs485 = *rs485;
    s.rs485_written = false;
    s.fd.store(fd, std::memory_order_release);
    return i;
  }
  return -1;
}

void MarkOpenPortRs485Written(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].rs485_written = true;
}

void ForgetOpenPort(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_slots[slot].fd.store(-1, std::memory_order_release);
  g_slots[slot].taken = false;
}

}  // namespace serial
