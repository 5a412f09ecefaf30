// Shared pieces of the veldt tests: the Qt application on the offscreen
// platform with settings in a temporary folder, image files, and helpers
// that answer the modal boxes a run opens.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veldt_test {

// Creates the QApplication once for the whole test program.
void EnsureQtApp();

// The folder XDG_CONFIG_HOME points at for this test program, and the
// settings file QSettings keeps there.
std::string ConfigHome();
std::string SettingsFile();
// Removes the settings file so a test starts from a first start.
void ClearSettings();

// A firmware image: header with type and revision, then blocks of
// (address, data); the first block is long enough to carry the embedded
// revision at offset 1080 as the same revision, so the image is plain.
std::vector<uint8_t> FirmwareImage(const std::string& type, const std::string& revision,
                                   size_t first_block_bytes);

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Watches for modal boxes while a test waits: each QMessageBox that opens
// is recorded (title and text) and answered with its default or OK button,
// each "Commit Firmware?" with OK.
class BoxAnswerer {
 public:
  BoxAnswerer();
  ~BoxAnswerer();
  QStringList titles, texts;

 private:
  struct Impl;
  Impl* impl_;
};

// Runs the event loop until done() or timeout_ms; returns done().
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000);

}  // namespace veldt_test
