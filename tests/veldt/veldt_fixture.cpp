#include "veldt_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

// Fontconfig, which Qt's offscreen platform loads, keeps a cache it never
// frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace veldt_test {

namespace {

// Settings must point at a private folder before the first QSettings
// exists (Qt remembers the folder), and Qt needs a platform without a
// display; both are set before main runs.
struct Environment {
  std::string config_home;
  Environment() {
    char tmpl[] = "/tmp/veldt_config_XXXXXX";
    if (mkdtemp(tmpl)) config_home = tmpl;
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  ~Environment() {
    std::error_code ec;
    std::filesystem::remove_all(config_home, ec);
  }
};
Environment g_env;

void PutLe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

void EnsureQtApp() {
  static int argc = 1;
  static char name[] = "veldt_tests";
  static char* argv[] = {name, nullptr};
  // Kept for the whole program: Qt wants its application to outlive every
  // widget, including those of static objects.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

std::string ConfigHome() { return g_env.config_home; }
std::string SettingsFile() { return g_env.config_home + "/Velmora R&D/VELDT.conf"; }
void ClearSettings() { std::remove(SettingsFile().c_str()); }

std::vector<uint8_t> FirmwareImage(const std::string& type, const std::string& revision,
                                   size_t first_block_bytes) {
  std::vector<uint8_t> v(48, 0);
  PutLe32(v, 0, 0x899F6770);
  std::memcpy(&v[4], type.data(), std::min<size_t>(type.size(), 19));
  std::memcpy(&v[24], revision.data(), std::min<size_t>(revision.size(), 19));
  size_t at = v.size();
  v.resize(at + 8 + first_block_bytes);
  PutLe32(v, at, 0x001000);
  PutLe32(v, at + 4, static_cast<uint32_t>(first_block_bytes));
  for (size_t i = 0; i < first_block_bytes; ++i) v[at + 8 + i] = static_cast<uint8_t>(i * 7 + 3);
  // The embedded revision at 1080 as 16-bit units, equal to the header's.
  if (v.size() >= 1080 + 14)
    for (size_t i = 0; i < 7; ++i) {
      v[1080 + 2 * i] = v[24 + i];
      v[1080 + 2 * i + 1] = 0;
    }
  return v;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/veldt_test_XXXXXX";
  if (mkdtemp(tmpl)) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string p = path_ + "/" + name;
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

struct BoxAnswerer::Impl {
  QTimer timer;
};

BoxAnswerer::BoxAnswerer() : impl_(new Impl) {
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        titles << box->windowTitle();
        texts << box->text();
        QAbstractButton* b = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                  : box->buttons().value(0);
        if (b) b->click();
        return;
      }
      auto* dialog = qobject_cast<QDialog*>(w);
      if (dialog && dialog->windowTitle() == "Commit Firmware?") {
        titles << dialog->windowTitle();
        dialog->accept();
        return;
      }
    }
  });
  impl_->timer.start(30);
}

BoxAnswerer::~BoxAnswerer() { delete impl_; }

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeout_ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(2000);
  }
  return done();
}

}  // namespace veldt_test
