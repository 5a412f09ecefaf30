#include "veldt/gui/help_viewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace veldt {

HelpViewer::HelpViewer(QStringList candidates) : candidates_(std::move(candidates)) {}

HelpViewer::~HelpViewer() { delete browser_; }

QStringList HelpViewer::DefaultCandidates() {
  QString dir = QCoreApplication::applicationDirPath();
  return {dir + "/veldt.html", dir + "/../share/veldt/veldt.html"};
}

bool HelpViewer::Show() {
  if (!file_) {
    file_ = QString();
    for (const QString& c : candidates_) {
      if (QFileInfo(c).isFile()) {
        file_ = QFileInfo(c).absoluteFilePath();
        break;
      }
    }
  }
  if (file_->isEmpty()) return false;
  if (!browser_) {
    browser_ = new QTextBrowser;
    browser_->setObjectName("helpBrowser");
    browser_->setAttribute(Qt::WA_DeleteOnClose);
    // Help has no owner window; it must not keep the program running once
    // the main window is closed by Cancel or Exit.
    browser_->setAttribute(Qt::WA_QuitOnClose, false);
    browser_->setWindowTitle("Using VELDT");
    browser_->setOpenExternalLinks(true);
    browser_->resize(640, 520);
    browser_->setSource(QUrl::fromLocalFile(*file_));
  }
  browser_->show();
  browser_->raise();
  browser_->activateWindow();
  return true;
}

}  // namespace veldt
