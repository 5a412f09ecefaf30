// "Using VELDT": the HTML help file installed beside the program, shown in
// a text browser. The file is looked for the first time help is asked for;
// when it is missing, help does nothing for the rest of the run.
#pragma once

#include <QPointer>
#include <QStringList>
#include <optional>

#include <QTextBrowser>

namespace veldt {

class HelpViewer {
 public:
  // Where the help file may be; the first that exists is used.
  explicit HelpViewer(QStringList candidates);
  ~HelpViewer();
  // The default places: beside the program, then ../share/veldt.
  static QStringList DefaultCandidates();

  // Shows the help window (no owner window). False when help is unavailable.
  bool Show();
  QTextBrowser* Browser() const { return browser_; }

 private:
  QStringList candidates_;
  std::optional<QString> file_;  // set after the first search
  QPointer<QTextBrowser> browser_;
};

}  // namespace veldt
