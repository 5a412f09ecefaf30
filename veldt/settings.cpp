/*
 * Moves VeldtSettings to and from a SettingsStore under fixed key names. Flags are saved as 0 or
 * 1, and any nonzero number reads as true. Retries is clamped in both directions, so a stored 0
 * reads as 3 and 99 is saved as 20.
 */
#include "veldt/settings.h"

namespace veldt {

int ClampRetries(long value) {
  if (value < kMinRetries) return kMinRetries;
  if (value > kMaxRetries) return kMaxRetries;
  return static_cast<int>(value);
}

VeldtSettings LoadSettings(const SettingsStore& store) {
  VeldtSettings s;
  // An unreachable store leaves every field at its default.
  if (!store.IsOpen()) return s;
  if (auto v = store.ReadString("File Name")) s.file_path = *v;
  if (auto v = store.ReadString("Com Port")) s.port_name = *v;
  if (auto v = store.ReadNumber("Slow")) s.slow = *v != 0;
  if (auto v = store.ReadNumber("Verbose")) s.verbose = *v != 0;
  if (auto v = store.ReadNumber("Prompt")) s.prompt = *v != 0;
  if (auto v = store.ReadNumber("Retries")) s.retries = ClampRetries(*v);
  return s;
}

void SaveSettings(SettingsStore& store, const VeldtSettings& s) {
  store.WriteString("File Name", s.file_path);
  store.WriteString("Com Port", s.port_name);
  store.WriteNumber("Slow", s.slow ? 1 : 0);
  store.WriteNumber("Verbose", s.verbose ? 1 : 0);
  store.WriteNumber("Prompt", s.prompt ? 1 : 0);
  store.WriteNumber("Retries", ClampRetries(s.retries));
  // Flushed once, after all six values, so they reach disk together.
  store.Flush();
}

}  // namespace veldt
