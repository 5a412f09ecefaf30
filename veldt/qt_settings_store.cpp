/*
 * Implements SettingsStore over a QSettings object created with the program's organisation and
 * application names, which selects the per-user settings file. Reads first check the store's
 * status and whether the key exists. Writes go to QSettings' in-memory copy and reach disk on
 * Flush or whenever QSettings syncs by itself.
 */
#include "veldt/qt_settings_store.h"

#include <QSettings>
#include <QString>

namespace veldt {

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Velmora R&D"),
                                            QStringLiteral("VELDT"))) {}

QtSettingsStore::~QtSettingsStore() = default;

bool QtSettingsStore::IsOpen() const {
  // A file that exists but cannot be read or parsed counts as no key at all:
  // every setting then takes its default.
  return settings_->status() != QSettings::FormatError &&
         settings_->status() != QSettings::AccessError;
}

std::optional<std::string> QtSettingsStore::ReadString(const std::string& name) const {
  QString key = QString::fromStdString(name);
  if (!IsOpen() || !settings_->contains(key)) return std::nullopt;
  return settings_->value(key).toString().toStdString();
}

std::optional<long> QtSettingsStore::ReadNumber(const std::string& name) const {
  QString key = QString::fromStdString(name);
  if (!IsOpen() || !settings_->contains(key)) return std::nullopt;
  bool ok = false;
  // With ok, text that is not a number is rejected, so such a value reads as missing instead of as
  // 0.
  long long v = settings_->value(key).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return static_cast<long>(v);
}

void QtSettingsStore::WriteString(const std::string& name, const std::string& value) {
  settings_->setValue(QString::fromStdString(name), QString::fromStdString(value));
}

void QtSettingsStore::WriteNumber(const std::string& name, long value) {
  settings_->setValue(QString::fromStdString(name), static_cast<qlonglong>(value));
}

// sync writes pending changes and rereads changes made by other processes. Its failures only show
// in status(), which nothing here reports.
void QtSettingsStore::Flush() { settings_->sync(); }

}  // namespace veldt
