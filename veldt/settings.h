// The downloader's settings and the list of recent files, and how they are
// kept in a settings store between runs of the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veldt {

// The settings in force: what the main window, the command line and a run
// read. Defaults are those of a first start.
struct VeldtSettings {
  std::string file_path;          // "File Name"
  std::string port_name = "COM1"; // "Com Port"
  bool slow = false;              // "Slow"
  bool verbose = false;           // "Verbose"
  bool prompt = true;             // "Prompt" (the opposite of Skip Prompts)
  int retries = 3;                // "Retries", 3 to kMaxRetries
};

inline constexpr int kMinRetries = 3;
// Each retry can wait out a reply timeout (up to ten seconds for an erase
// or a record), and the loader search tries three rates: 20 keeps a silent
// module from holding a run for more than minutes while leaving ample
// room for a noisy line.
inline constexpr int kMaxRetries = 20;

// The few things the program needs from a persistent key/value store, so
// that tests can run against memory or a temporary folder.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // False when the store cannot be reached at all (then every read fails).
  virtual bool IsOpen() const = 0;
  virtual std::optional<std::string> ReadString(const std::string& name) const = 0;
  // A value that is missing or not a number gives nothing.
  virtual std::optional<long> ReadNumber(const std::string& name) const = 0;
  virtual void WriteString(const std::string& name, const std::string& value) = 0;
  virtual void WriteNumber(const std::string& name, long value) = 0;
  // Puts the values on disk; failures are not reported to the operator.
  virtual void Flush() = 0;
};

// Reads every setting; a missing value keeps its default and a stored
// Retries is brought into 3..kMaxRetries.
VeldtSettings LoadSettings(const SettingsStore& store);
void SaveSettings(SettingsStore& store, const VeldtSettings& settings);

// Retries as the program accepts it: anything below 3 is 3, anything above
// kMaxRetries is kMaxRetries.
int ClampRetries(long value);

}  // namespace veldt
