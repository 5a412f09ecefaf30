// The main window's small dialogs: Retries, About and the command-line
// help. Each closes only through its OK button.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace veldt {

// "Veldt": "Maximum number of query retries" with the current value.
class RetriesDialog : public QDialog {
  Q_OBJECT
 public:
  RetriesDialog(QWidget* parent, int retries);
  QString Text() const;
  void reject() override {}

 private:
  QLineEdit* edit_ = nullptr;
};

// "About VELDT": product title, version date, the maker's web address.
class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent);
  void reject() override {}
};

// "VELDT Help": how to call the program from a command line.
class CommandLineHelpDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CommandLineHelpDialog(QWidget* parent);
  void reject() override {}
};

}  // namespace veldt
