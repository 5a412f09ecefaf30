/*
 * Shows the two stopping message boxes modally over owner: an error with only OK, and the CPLD
 * warning with Yes and No. Both use plain text, so file paths and module replies appear as
 * written.
 */
#include "veldt/gui/message_boxes.h"

#include <QMessageBox>

#include "common/loader/loader_view.h"
#include "veldt/gui/qt_text.h"

namespace veldt {

void ShowErrorBox(QWidget* owner, const std::string& text) {
  // trimmed drops leading and trailing blanks and line breaks from the message.
  QMessageBox box(QMessageBox::Critical, loader::kErrorTitle, ToQt(text).trimmed(),
                  QMessageBox::Ok, owner);
  box.setObjectName("veldtError");
  // Paths and module replies are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool AskCpldWarningBox(QWidget* owner, const std::string& usercode) {
  QString text = ToQt(loader::kCpldWarningFormat);
  // Every "%s" in the format is replaced by the usercode.
  text.replace(QStringLiteral("%s"), ToQt(usercode));
  QMessageBox box(QMessageBox::Warning, loader::kCpldWarningTitle, text,
                  QMessageBox::Yes | QMessageBox::No, owner);
  box.setObjectName("cpldWarning");
  box.setTextFormat(Qt::PlainText);
  // With No as the default, Enter declines the update.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace veldt
