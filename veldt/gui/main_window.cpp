/*
 * Presents the firmware download window and passes each operator action to DownloaderModel,
 * keeping only widget state itself. A query runs loader::QueryRevisionField on query_thread_ and
 * posts its text back through a queued call to QueryDone, which joins the thread. A download runs
 * in a modal ProgressWindow on the GUI thread. running_ and Querying() keep the two apart, so
 * Browse, Query and StartDownload return at once while either is under way. query_cancel_ is
 * shared with the query thread and set on close and destruction; the recent files are loaded in
 * the constructor and saved in the destructor.
 */
#include "veldt/gui/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "common/loader/run.h"
#include "common/serial/serial_port.h"
#include "veldt/absolute_path.h"
#include "veldt/gui/progress_window.h"
#include "veldt/gui/qt_text.h"
#include "veldt/gui/small_dialogs.h"
#include "veldt/port_list.h"
#include "veldt/recent_files.h"
#include "veldt/version.h"

namespace veldt {

namespace {
// Each recent-file action carries this base plus its list position as data; for example, the third
// entry gets 20002.
constexpr int kRecentItemBase = 20000;

QLabel* SunkenField(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(220);
  // One line of text: a taller window gives the room to the space above
  // the buttons, not to these fields.
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return label;
}
}  // namespace

MainWindow::MainWindow(DownloaderModel& model, SettingsStore& store,
                       QStringList help_candidates)
    : model_(model), store_(store), help_(std::move(help_candidates)) {
  // Controls and menus must exist before the boxes are filled and the checks refreshed, since
  // those steps write into them.
  setObjectName("mainWindow");
  setWindowTitle(kMainWindowCaption);
  BuildControls();
  BuildMenus();
  FillPortBox();
  // Loaded before FillFileList, which copies the model's list into the box.
  model_.RecentFiles() = LoadRecentFiles(store_);
  FillFileList();
  file_box_->setEditText(ToQt(model_.Settings().file_path));
  Describe(file_box_->currentText());
  RefreshChecks();
  revision_->setText("Not queried");
  // Only a flag here; the download itself waits until the window is shown, in showEvent.
  auto_start_pending_ = model_.AutoStart();
}

MainWindow::~MainWindow() {
  // Closing a shown window moves the focus out of the file box, which then
  // selects the list entry matching its text; that signal must not reach
  // this window once its own part is gone.
  disconnect(file_box_, nullptr, this, nullptr);
  // Asks a running query to stop, then waits for it, because the thread's code uses this window
  // and must not outlive it.
  query_cancel_ = true;
  if (query_thread_.joinable()) query_thread_.join();
  SaveRecentFiles(store_, model_.RecentFiles());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Only sets the flag; the wait for the thread happens in the destructor.
  query_cancel_ = true;
  QMainWindow::closeEvent(event);
}

void MainWindow::BuildControls() {
  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);

  file_box_ = new QComboBox(central);
  file_box_->setObjectName("fileBox");
  file_box_->setEditable(true);
  // Typed paths are not added to the list, which holds only the recent files.
  file_box_->setInsertPolicy(QComboBox::NoInsert);
  // Room for a path of some depth before the box scrolls.
  file_box_->setMinimumWidth(fontMetrics().averageCharWidth() * 64);
  // Completion over the file system as the path is typed.
  auto* fs_model = new QFileSystemModel(file_box_);
  // An empty root path lets the completer's model cover the whole file system.
  fs_model->setRootPath(QString());
  auto* completer = new QCompleter(fs_model, file_box_);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  file_box_->setCompleter(completer);
  connect(file_box_, &QComboBox::editTextChanged, this, &MainWindow::Describe);
  // Index -1, which FillFileList sets with signals blocked, describes nothing.
  connect(file_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) Describe(file_box_->itemText(index));
  });

  browse_ = new QPushButton(tr("Browse..."), central);
  browse_->setObjectName("browse");
  port_box_ = new QComboBox(central);
  port_box_->setObjectName("portBox");
  description_ = SunkenField(central, "description");
  revision_ = SunkenField(central, "revision");

  query_ = new QPushButton(tr("Query"), central);
  query_->setObjectName("query");
  start_ = new QPushButton(tr("Start Download"), central);
  start_->setObjectName("start");
  start_->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), central);
  cancel->setObjectName("cancel");
  // Enter presses the focused button, as in a dialog; elsewhere it starts
  // the download (keyPressEvent).
  for (QPushButton* b : {browse_, query_, start_, cancel}) b->setAutoDefault(true);
  connect(browse_, &QPushButton::clicked, this, &MainWindow::Browse);
  connect(query_, &QPushButton::clicked, this, &MainWindow::Query);
  connect(start_, &QPushButton::clicked, this, &MainWindow::StartDownload);
  // Cancel closes the window through closeEvent, which also stops a query.
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);

  grid->addWidget(new QLabel(tr("File to load"), central), 0, 0);
  grid->addWidget(file_box_, 0, 1);
  grid->addWidget(browse_, 0, 2);
  grid->addWidget(new QLabel(tr("Serial Port:"), central), 1, 0);
  grid->addWidget(port_box_, 1, 1);
  grid->addWidget(new QLabel(tr("Firmware to be written:"), central), 2, 0);
  grid->addWidget(description_, 2, 1);
  grid->addWidget(new QLabel(tr("Current firmware revision:"), central), 3, 0);
  grid->addWidget(revision_, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(query_);
  buttons->addWidget(start_);
  buttons->addWidget(cancel);
  grid->setRowStretch(4, 1);
  grid->setRowMinimumHeight(4, 8);  // the buttons stand apart from the fields
  grid->addLayout(buttons, 5, 0, 1, 3);
  // A wider window widens the boxes, where long paths need the room.
  grid->setColumnStretch(1, 1);
  setCentralWidget(central);
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  // Kept so that SetBusy can disable Open while the port is in use.
  open_action_ = file->addAction(tr("&Open Firmware"), this, &MainWindow::Browse);
  recent_menu_ = file->addMenu(tr("Recent Files"));
  recent_menu_->setObjectName("recentFiles");
  file->addSeparator();
  file->addAction(tr("&Exit"), this, &QWidget::close);
  // The recent files can change with every run, so the submenu is built
  // afresh whenever the menu opens.
  connect(file, &QMenu::aboutToShow, this, &MainWindow::RebuildRecentMenu);

  QMenu* advanced = menuBar()->addMenu(tr("&Advanced"));
  slow_action_ = advanced->addAction(tr("Slow Download"));
  verbose_action_ = advanced->addAction(tr("Verbose Messages"));
  skip_action_ = advanced->addAction(tr("Skip Prompts"));
  for (QAction* a : {slow_action_, verbose_action_, skip_action_}) a->setCheckable(true);
  // Each toggle is followed by RefreshChecks, so the check marks always show the model's values
  // rather than the action's own toggled state.
  connect(slow_action_, &QAction::triggered, this, [this] {
    model_.ToggleSlow();
    RefreshChecks();
  });
  connect(verbose_action_, &QAction::triggered, this, [this] {
    model_.ToggleVerbose();
    RefreshChecks();
  });
  connect(skip_action_, &QAction::triggered, this, [this] {
    model_.ToggleSkipPrompts();
    RefreshChecks();
  });
  advanced->addAction(tr("Set Retries"), this, &MainWindow::SetRetries);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  QAction* using_help = help->addAction(tr("Using VELDT"), this, &MainWindow::ShowHelp);
  // F1 is where operators look for help first.
  using_help->setShortcut(QKeySequence::HelpContents);
  help->addAction(tr("About VELDT"), this, &MainWindow::ShowAbout);
}

void MainWindow::FillPortBox() {
  port_box_->clear();
  std::vector<std::string> entries = PortBoxEntries(
      serial::EnumerateSerialPorts(), model_.Settings().port_name, DeviceExists);
  for (const auto& e : entries) port_box_->addItem(ToQt(e));
  port_box_->setCurrentIndex(PreferredPortIndex(entries, model_.Settings().port_name));
}

void MainWindow::FillFileList() {
  // Blocked so that clearing and refilling do not run Describe for each item or for an empty box;
  // the typed text is put back at the end.
  QSignalBlocker block(file_box_);
  QString text = file_box_->currentText();
  file_box_->clear();
  for (const auto& f : model_.RecentFiles()) file_box_->addItem(ToQt(f));
  // No entry is selected, so the text restored next is what the box shows.
  file_box_->setCurrentIndex(-1);
  file_box_->setEditText(text);
}

void MainWindow::Describe(const QString& path) {
  description_->setText(ToQt(model_.Describe(FromQt(path))));
}

void MainWindow::RefreshChecks() {
  slow_action_->setChecked(model_.Settings().slow);
  verbose_action_->setChecked(model_.Settings().verbose);
  skip_action_->setChecked(model_.SkipPrompts());
}

void MainWindow::RebuildRecentMenu() {
  recent_menu_->clear();
  const auto& files = model_.RecentFiles();
  // At most 100 entries go into the menu, however long the list is.
  for (size_t i = 0; i < files.size() && i < 100; ++i) {
    QString text = ToQt(files[i]);
    QString label = text;
    // A single & in a menu label marks a shortcut letter, so it is doubled for display, while the
    // action keeps the real path in text.
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = recent_menu_->addAction(label);
    a->setData(kRecentItemBase + static_cast<int>(i));
    connect(a, &QAction::triggered, this, [this, text] { file_box_->setEditText(text); });
  }
  // An empty list still gives the submenu one disabled line.
  if (files.empty()) recent_menu_->addAction(tr("(empty)"))->setEnabled(false);
}

QString MainWindow::RevisionField() const { return revision_->text(); }
QString MainWindow::DescriptionField() const { return description_->text(); }

void MainWindow::SetBusy(bool busy) {
  // Cancel stays enabled, so the window can still be closed during a query.
  for (QWidget* w : std::initializer_list<QWidget*>{browse_, query_, start_}) w->setEnabled(!busy);
  open_action_->setEnabled(!busy);
  recent_menu_->setEnabled(!busy);
}

void MainWindow::Browse() {
  if (running_ || Querying()) return;
  QString selected = tr("VR&D Firmware (*.vld)");
  QString path = QFileDialog::getOpenFileName(
      this, tr("File to Transfer"), file_box_->currentText(),
      tr("VR&D Firmware (*.vld);;All Files (*)"), &selected);
  // A cancelled file dialog returns an empty path; the box's current text is then kept, described
  // and queried.
  if (path.isEmpty()) {
    path = file_box_->currentText();
  } else {
    // Kept for the next start, which may be from another folder.
    model_.Settings().file_path = AbsolutePath(FromQt(path));
    path = ToQt(model_.Settings().file_path);
  }
  file_box_->setEditText(path);
  Describe(path);
  // Every Browse ends in a Query, so the revision field follows the chosen file.
  Query();
}

void MainWindow::Query() {
  // One exchange with the port at a time: a query already in progress or a
  // run holds it.
  if (running_ || Querying()) return;
  revision_->setText("Querying device...");
  SetBusy(true);
  loader::RunOptions options = model_.QueryOptions(FromQt(port_box_->currentText()));
  // Read here on the GUI thread; the thread gets copies of the options and the index, never the
  // model.
  std::optional<int> usercode = model_.UsercodeIndex();
  // Reset because an earlier close may have left it set.
  query_cancel_ = false;
  query_thread_ = std::thread([this, options, usercode] {
    std::string text = loader::QueryRevisionField(options, usercode, &query_cancel_);
    // The text comes back by a queued call, so QueryDone and every widget change run on the GUI
    // thread.
    QMetaObject::invokeMethod(
        this, [this, text] { QueryDone(ToQt(text)); }, Qt::QueuedConnection);
  });
}

void MainWindow::QueryDone(const QString& text) {
  // Querying() stays true until this join, so no other query or run can start in between.
  if (query_thread_.joinable()) query_thread_.join();
  revision_->setText(text);
  SetBusy(false);
  emit QueryFinished();
}

void MainWindow::StartDownload() {
  if (running_ || Querying()) return;
  // Set first, so actions reached during the progress window's event loop return at once.
  running_ = true;
  loader::RunOptions options =
      model_.BeginRun(FromQt(file_box_->currentText()), FromQt(port_box_->currentText()));
  int result = 0;
  {
    ProgressWindow progress(this, options);
    result = progress.RunModal();
  }
  model_.EndRun(result, options.file);
  // Refilled because EndRun may have moved the file to the top of the list.
  FillFileList();
  // The box shows the file as it is now stored, so that what the operator
  // sees matches the recent files and the next start.
  if (file_box_->currentText() != ToQt(options.file)) file_box_->setEditText(ToQt(options.file));
  RefreshChecks();
  // Cleared only after the list, box and checks have caught up with the run.
  running_ = false;
  // The window's activation may have changed while the progress window was in front.
  UpdateTitle();
  emit RunFinished(result);
}

void MainWindow::SetRetries() {
  RetriesDialog dialog(this, model_.Settings().retries);
  dialog.exec();
  // The text is applied however the dialog was closed.
  model_.SetRetriesFromText(FromQt(dialog.Text()));
}

void MainWindow::ShowAbout() {
  AboutDialog dialog(this);
  dialog.exec();
}

void MainWindow::ShowHelp() { help_.Show(); }

void MainWindow::UpdateTitle() {
  // The active window shows the plain title; otherwise the file's base name comes first.
  setWindowTitle(ToQt(isActiveWindow()
                          ? DownloaderModel::ActiveTitle()
                          : DownloaderModel::InactiveTitle(FromQt(file_box_->currentText()))));
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) UpdateTitle();
  QMainWindow::changeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Only while Start is enabled; during a query, Enter goes to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && start_->isEnabled()) {
    StartDownload();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (auto_start_pending_) {
    auto_start_pending_ = false;
    // A zero-delay timer lets the show finish before the modal progress window opens.
    QTimer::singleShot(0, this, &MainWindow::StartDownload);
  }
}

}  // namespace veldt
