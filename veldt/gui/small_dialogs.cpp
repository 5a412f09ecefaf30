/*
 * Builds the main window's three small dialogs from stacked layouts, each ending in a
 * right-aligned default OK button that accepts it. RetriesDialog shows the current retry count in
 * an edit field and hands the typed text back unparsed through Text(), which the caller reads
 * after the dialog closes. The About dialog shows fixed product texts and a button that opens the
 * maker's page in the browser. The help dialog lists the command-line form as plain labels.
 */
#include "veldt/gui/small_dialogs.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "veldt/version.h"

namespace veldt {

namespace {
// Shared by all three dialogs. The stretch pushes OK to the right, setDefault makes Enter press
// it, and clicked goes to accept, which, with reject overridden to do nothing, is the only way to
// close.
QPushButton* AddOkRow(QDialog* dialog, QVBoxLayout* layout) {
  auto* ok = new QPushButton(QObject::tr("OK"), dialog);
  ok->setObjectName("ok");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  layout->addLayout(row);
  return ok;
}
}  // namespace

RetriesDialog::RetriesDialog(QWidget* parent, int retries) : QDialog(parent) {
  setWindowTitle("Veldt");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Maximum number of query retries"), this));
  edit_ = new QLineEdit(QString::number(retries), this);
  edit_->setObjectName("retries");
  // Digits only, as a number field takes them; an empty field reads as 0.
  edit_->setValidator(new QIntValidator(0, 999999, edit_));
  layout->addWidget(edit_);
  AddOkRow(this, layout);
}

// The text is not converted here; turning it into a number and bringing it into range is left to
// the caller.
QString RetriesDialog::Text() const { return edit_->text(); }

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About VELDT");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(kProductTitle, this);
  // QLabel otherwise guesses whether its text is rich text, and PlainText stops it from
  // interpreting the title as markup.
  title->setTextFormat(Qt::PlainText);
  layout->addWidget(title);
  auto* version = new QHBoxLayout;
  version->addWidget(new QLabel(tr("Version:"), this));
  version->addWidget(new QLabel(kVersionDate, this));
  version->addStretch();
  layout->addLayout(version);
  auto* web = new QPushButton(kMakerWebAddress, this);
  web->setObjectName("web");
  // The browser's failure to start is not reported.
  connect(web, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(kMakerWebAddress)); });
  layout->addWidget(web);
  AddOkRow(this, layout);
}

CommandLineHelpDialog::CommandLineHelpDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("VELDT Help");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Command Line Invocation"), this);
  auto* lines = new QVBoxLayout(group);
  // These literals are shown as written; unlike the group title they do not pass through tr.
  for (const char* line : {"VELDT <filename> <comport> [<options>]", "-V  Verbose", "-S  Slow"}) {
    auto* label = new QLabel(line, group);
    label->setTextFormat(Qt::PlainText);
    lines->addWidget(label);
  }
  layout->addWidget(group);
  layout->addWidget(new QLabel(tr("For GUI operation, start with no parameters or options."), this));
  AddOkRow(this, layout);
}

}  // namespace veldt
