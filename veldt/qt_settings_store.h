// The settings store on QSettings: organisation "Velmora R&D", application
// "VELDT", which on Linux is "$XDG_CONFIG_HOME/Velmora R&D/VELDT.conf"
// (default ~/.config).
#pragma once

#include <memory>

#include "veldt/settings.h"

class QSettings;

namespace veldt {

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore();
  ~QtSettingsStore() override;

  bool IsOpen() const override;
  std::optional<std::string> ReadString(const std::string& name) const override;
  std::optional<long> ReadNumber(const std::string& name) const override;
  void WriteString(const std::string& name, const std::string& value) override;
  void WriteNumber(const std::string& name, long value) override;
  void Flush() override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace veldt
