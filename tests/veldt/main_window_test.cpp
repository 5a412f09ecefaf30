#include "veldt/gui/main_window.h"

#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/serial/serial_port.h"
#include "vantsim/loader/loader_line.h"
#include "veldt/gui/progress_window.h"
#include "veldt/gui/small_dialogs.h"
#include "veldt/qt_settings_store.h"
#include "veldt/recent_files.h"
#include "veldt_fixture.h"

namespace veldt {
namespace {

using veldt_test::BoxAnswerer;
using veldt_test::WaitFor;

constexpr const char* kType = "VNT IBS MASTER";

// A window on a simulated loader, with a firmware image newer than the
// module's (so the "Commit Firmware?" question is the update case).
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    veldt_test::EnsureQtApp();
    veldt_test::ClearSettings();
    image_ = dir_.Write("fw.vld", veldt_test::FirmwareImage(kType, "02Jan14", 1100));
  }
  void TearDown() override {
    window_.reset();
    model_.reset();
    sim_.reset();
    unsetenv("VANT_SERIAL_PORTS");
    veldt_test::ClearSettings();
  }

  void StartSim(vantsim::LoaderConfig config = {}) {
    std::string error;
    ASSERT_TRUE(vantsim::LoadExpectedImage(image_, &config.expected, &error)) << error;
    sim_ = vantsim::LoaderLine::Start(config, &error);
    ASSERT_TRUE(sim_) << error;
    setenv("VANT_SERIAL_PORTS", sim_->Path().c_str(), 1);
  }

  void OpenWindow(bool auto_start = false) {
    VeldtSettings s;
    s.file_path = image_;
    s.port_name = sim_ ? sim_->Path() : "";
    model_ = std::make_unique<DownloaderModel>(s, auto_start);
    window_ = std::make_unique<MainWindow>(*model_, store_, QStringList{});
    QObject::connect(window_.get(), &MainWindow::RunFinished,
                     [this](int result) { results_.push_back(result); });
    window_->show();
  }

  ProgressWindow* Progress() { return window_->findChild<ProgressWindow*>(); }

  // Starts a download, waits for the run to end, and closes the progress
  // window with OK when it is shown, else with Cancel. Returns the log.
  std::string Download() {
    // StartDownload returns only when the progress window has closed, so
    // the window is watched and closed from a timer inside its own loop.
    std::string log;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      ProgressWindow* p = Progress();
      if (!p || p->Running() || !p->isVisible()) return;
      log = p->LogText();
      title_during_run_ = window_->windowTitle();
      auto* ok = p->findChild<QPushButton*>("ok");
      auto* cancel = p->findChild<QPushButton*>("cancel");
      (ok->isVisible() ? ok : cancel)->click();
    });
    watch.start(20);
    window_->StartDownload();
    return log;
  }

  bool PortIsFree() {
    std::string error;
    auto port = serial::SerialPort::Open(sim_->Path(), &error);
    return port != nullptr;
  }

  veldt_test::TempDir dir_;
  std::string image_;
  QtSettingsStore store_;
  std::unique_ptr<vantsim::LoaderLine> sim_;
  std::unique_ptr<DownloaderModel> model_;
  std::unique_ptr<MainWindow> window_;
  std::vector<int> results_;
  QString title_during_run_;
};

TEST_F(MainWindowTest, QueryShowsRevisionOrUsercode) {
  StartSim();
  OpenWindow();
  EXPECT_EQ(window_->DescriptionField(), "02Jan14");
  EXPECT_EQ(window_->RevisionField(), "Not queried");
  // The saved port is selected when the machine has it.
  EXPECT_EQ(window_->PortBox()->currentText().toStdString(), sim_->Path());
  QTest::mouseClick(window_->findChild<QPushButton*>("query"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !window_->Querying(); }));
  EXPECT_EQ(window_->RevisionField(), "VNT 01Jan14");
  EXPECT_TRUE(PortIsFree());

  // A CPLD update file asks for the usercode with the file's index.
  std::vector<uint8_t> cpld(48, 0);
  cpld[0] = 0xDD, cpld[1] = 0xBA, cpld[2] = 0x69, cpld[3] = 0x68;
  std::memcpy(&cpld[4], kType, std::strlen(kType));
  cpld[24] = 0x02;
  std::memcpy(&cpld[25], "VU02", 4);
  cpld.push_back(0x00);  // XCOMPLETE
  window_->FileBox()->setEditText(QString::fromStdString(dir_.Write("cpld.vld", cpld)));
  EXPECT_EQ(window_->DescriptionField(), "VU02");
  window_->Query();
  ASSERT_TRUE(WaitFor([&] { return !window_->Querying(); }));
  EXPECT_EQ(window_->RevisionField(), "VU01");
  auto requests = sim_->Requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "U02"), requests.end())
      << ::testing::PrintToString(requests);

  // With the loader gone the field says so, and the window goes on working.
  sim_.reset();
  window_->Query();
  ASSERT_TRUE(WaitFor([&] { return !window_->Querying(); }));
  EXPECT_TRUE(window_->RevisionField() == "COM: Unavailable" ||
              window_->RevisionField() == "Module unresponsive")
      << window_->RevisionField().toStdString();
}

TEST_F(MainWindowTest, DownloadAddsRecentFileAndSavesItAtClose) {
  StartSim();
  OpenWindow();
  window_->PortBox()->setCurrentText(QString::fromStdString(sim_->Path()));
  BoxAnswerer boxes;
  std::string log = Download();
  EXPECT_NE(log.find("Module programmed successfully.  Change switch to NORMAL."),
            std::string::npos)
      << log;
  ASSERT_EQ(results_.back(), 1);
  EXPECT_EQ(boxes.titles, QStringList{"Commit Firmware?"});
  // While the progress window is in front the main window names the file.
  EXPECT_EQ(title_during_run_, "fw.vld - VR&D Firmware Downloader - 08Aug14");
  EXPECT_TRUE(PortIsFree());
  EXPECT_EQ(model_->RecentFiles(), std::vector<std::string>{image_});
  EXPECT_EQ(window_->FileBox()->count(), 1);

  // The Recent Files submenu lists it; choosing it fills the file box.
  window_->FileBox()->setEditText("");
  QMenu* file_menu = window_->menuBar()->actions().at(0)->menu();
  emit file_menu->aboutToShow();
  auto actions = window_->RecentMenu()->actions();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->data().toInt(), 20000);
  actions[0]->trigger();
  EXPECT_EQ(window_->FileBox()->currentText().toStdString(), image_);

  window_.reset();  // the window saves the recent files as it goes
  QtSettingsStore again;
  EXPECT_EQ(LoadRecentFiles(again), std::vector<std::string>{image_});
}

TEST_F(MainWindowTest, AutoStartUsesCommandLineSettingsOnce) {
  StartSim();
  BoxAnswerer boxes;
  std::string log;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ProgressWindow* p = Progress();
    if (!p || p->Running() || !p->isVisible()) return;
    log = p->LogText();
    p->findChild<QPushButton*>("ok")->click();
  });
  watch.start(20);
  OpenWindow(/*auto_start=*/true);
  ASSERT_TRUE(WaitFor([&] { return !results_.empty(); }, 60000));
  EXPECT_NE(log.find("Module programmed successfully."), std::string::npos) << log;
  EXPECT_EQ(results_.back(), 1);
  EXPECT_FALSE(model_->AutoStart());
}

TEST_F(MainWindowTest, CancelStopsAfterTheCurrentRecordWithoutVerifying) {
  // A slow line: the run is still writing records when Cancel is pressed.
  image_ = dir_.Write("big.vld", veldt_test::FirmwareImage(kType, "02Jan14", 40000));
  StartSim();
  OpenWindow();
  model_->Settings().prompt = false;
  model_->Settings().slow = true;
  window_->PortBox()->setCurrentText(QString::fromStdString(sim_->Path()));
  bool cancelled = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ProgressWindow* p = Progress();
    if (!p || cancelled || p->LogText().find("Write:") == std::string::npos) return;
    cancelled = true;
    p->findChild<QPushButton*>("cancel")->click();
    // The window stays until the run has let go of the port.
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->LogText(), "Cancelling...");
  });
  watch.start(10);
  window_->StartDownload();
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_.back(), 0);
  auto requests = sim_->Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "C"), 0) << ::testing::PrintToString(requests);
  EXPECT_TRUE(PortIsFree());
  EXPECT_TRUE(model_->RecentFiles().empty());
}

TEST_F(MainWindowTest, BrowseFillsTheFileBoxThenQueries) {
  StartSim();
  OpenWindow();
  window_->FileBox()->setEditText("");
  model_->Settings().file_path.clear();
  window_->PortBox()->setCurrentText(QString::fromStdString(sim_->Path()));
  QStringList filters;
  QString title;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // The dialog reads its folders on a thread of its own; an accept that
    // comes before the folder of the file is read can meet Qt's "file not
    // found" box, whose loop nobody would ever end. Close it and try again.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        QMetaObject::invokeMethod(box, "reject");
        return;
      }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        title = d->windowTitle();
        filters = d->nameFilters();
        d->selectFile(QString::fromStdString(image_));
        QMetaObject::invokeMethod(d, "accept");
      }
  });
  watch.start(20);
  window_->Browse();
  EXPECT_EQ(title, "File to Transfer");
  EXPECT_EQ(filters, (QStringList{"VR&D Firmware (*.vld)", "All Files (*)"}));
  EXPECT_EQ(window_->FileBox()->currentText().toStdString(), image_);
  // The chosen file is the setting saved at exit, even without a download.
  EXPECT_EQ(model_->Settings().file_path, image_);
  EXPECT_EQ(window_->DescriptionField(), "02Jan14");
  ASSERT_TRUE(WaitFor([&] { return !window_->Querying(); }));
  EXPECT_EQ(window_->RevisionField(), "VNT 01Jan14");
}

TEST_F(MainWindowTest, CpldWarningIsAskedFromTheRun) {
  // The module already has the file's usercode: the run asks, No ends it.
  std::vector<uint8_t> cpld(48, 0);
  cpld[0] = 0xDD, cpld[1] = 0xBA, cpld[2] = 0x69, cpld[3] = 0x68;
  std::memcpy(&cpld[4], kType, std::strlen(kType));
  std::memcpy(&cpld[25], "VU01", 4);
  cpld.push_back(0x00);  // XCOMPLETE
  StartSim();
  image_ = dir_.Write("cpld.vld", cpld);
  OpenWindow();
  window_->PortBox()->setCurrentText(QString::fromStdString(sim_->Path()));
  BoxAnswerer boxes;
  std::string log = Download();
  EXPECT_EQ(boxes.titles, QStringList{"Veldt CPLD Warning"});
  EXPECT_TRUE(boxes.texts.value(0).startsWith("The module already has Usercode VU01 loaded"));
  EXPECT_EQ(results_.back(), 0);
  EXPECT_TRUE(sim_->Frames().empty());
  EXPECT_TRUE(PortIsFree());
  EXPECT_TRUE(model_->RecentFiles().empty());
}

TEST_F(MainWindowTest, ClosingWithRecentFilesKeepsThem) {
  // The file box loses its list while the window is torn down; that must
  // not reach back into the half-destroyed window.
  std::vector<std::string> recent{image_, dir_.path() + "/old.vld"};
  SaveRecentFiles(store_, recent);
  OpenWindow();
  ASSERT_EQ(window_->FileBox()->count(), 2);
  window_->FileBox()->setCurrentIndex(1);
  EXPECT_EQ(window_->DescriptionField(), "Bad file");
  // Focus in the file box with a listed path: the box picks that entry when
  // it loses the focus, which happens as the window goes.
  window_->activateWindow();
  window_->FileBox()->setFocus();
  ASSERT_TRUE(WaitFor([&] { return window_->FileBox()->hasFocus(); }));
  window_->FileBox()->setEditText(QString::fromStdString(image_));
  window_.reset();
  QtSettingsStore again;
  EXPECT_EQ(LoadRecentFiles(again), recent);
}

TEST_F(MainWindowTest, ResizingWidensTheBoxesOnly) {
  OpenWindow();
  QSize start = window_->size();
  int box_width = window_->FileBox()->width();
  window_->resize(start.width() + 300, start.height() + 300);
  QApplication::processEvents();
  auto* revision = window_->findChild<QLabel*>("revision");
  auto* browse = window_->findChild<QPushButton*>("browse");
  // The one-line fields and the buttons keep their size; the boxes take
  // the width, where long paths need it.
  EXPECT_EQ(revision->height(), revision->sizeHint().height());
  EXPECT_EQ(browse->width(), browse->sizeHint().width());
  EXPECT_GE(window_->FileBox()->width(), box_width + 250);
}

TEST_F(MainWindowTest, SetRetriesOneStoresThree) {
  OpenWindow();
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<RetriesDialog*>(w)) {
        d->findChild<QLineEdit*>("retries")->setText("1");
        d->findChild<QPushButton*>("ok")->click();
      }
  });
  window_->SetRetries();
  EXPECT_EQ(model_->Settings().retries, 3);
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> (*image)();
  const char* fault;  // loader fault, "" for none
  const char* message;  // part of the error box text
};

std::vector<uint8_t> GoodImage() { return veldt_test::FirmwareImage(kType, "02Jan14", 1100); }
std::vector<uint8_t> OverlongBlock() {
  auto v = GoodImage();
  v[52] = 0xFF, v[53] = 0xFF;  // block length far beyond the end of the file
  return v;
}
std::vector<uint8_t> ShortHeader() {
  auto v = GoodImage();
  v.resize(30);
  return v;
}

TEST_F(MainWindowTest, BadInputStopsTheRunClosesThePortAndKeepsTheWindow) {
  const BadCase cases[] = {
      {"overlong block", OverlongBlock, "", "is damaged"},
      {"short header", ShortHeader, "", "Unable to read input file"},
      {"garbage to erase", GoodImage, "E=garbage", "Unable to erase, Status = 256"},
      {"adapter pulled", GoodImage, "X@1=hangup", ""},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    image_ = dir_.Write(std::string(c.name) + ".vld", c.image());
    vantsim::LoaderConfig config;
    if (*c.fault) {
      vantsim::LoaderFault fault;
      std::string error;
      ASSERT_TRUE(vantsim::ParseLoaderFault(c.fault, &fault, &error)) << error;
      config.faults.push_back(fault);
    }
    // The expected image is read from a good copy.
    std::string real = image_;
    image_ = dir_.Write("good.vld", GoodImage());
    StartSim(config);
    image_ = real;
    window_.reset();
    model_.reset();
    results_.clear();
    OpenWindow();
    model_->Settings().prompt = false;
    window_->PortBox()->setCurrentText(QString::fromStdString(sim_->Path()));
    BoxAnswerer boxes;
    std::string log = Download();
    EXPECT_EQ(results_.back(), 0);
    ASSERT_FALSE(boxes.titles.isEmpty()) << log;
    EXPECT_EQ(boxes.titles.front(), "VELDT Error");
    EXPECT_TRUE(boxes.texts.front().contains(c.message)) << boxes.texts.front().toStdString();
    EXPECT_EQ(log.find("Module programmed successfully"), std::string::npos);
    EXPECT_TRUE(model_->RecentFiles().empty());
    // The program keeps running: the port is free again and the same
    // window still talks to the module.
    if (!sim_->HungUp()) {
      EXPECT_TRUE(PortIsFree());
      window_->Query();
      ASSERT_TRUE(WaitFor([&] { return !window_->Querying(); }));
      EXPECT_EQ(window_->RevisionField(), "VNT 01Jan14");
    }
  }
}

// Closing the window (its Cancel button) during a Query of a silent
// module ends the query after the attempt under way, even with the most
// retries, and the port is let go.
TEST_F(MainWindowTest, ClosingEndsAQuery) {
  vantsim::LoaderConfig config;
  vantsim::LoaderFault f;
  std::string error;
  ASSERT_TRUE(vantsim::ParseLoaderFault("N=none", &f, &error)) << error;
  config.faults.push_back(f);
  StartSim(config);
  OpenWindow();
  model_->Settings().retries = kMaxRetries;
  window_->Query();
  ASSERT_TRUE(WaitFor([&] { return !sim_->Requests().empty(); }));
  window_->findChild<QPushButton*>("cancel")->click();
  ASSERT_TRUE(WaitFor([&] { return !window_->Querying(); }));
  EXPECT_LE(sim_->Requests().size(), 2u) << ::testing::PrintToString(sim_->Requests());
  EXPECT_EQ(window_->RevisionField(), "Not queried");
  EXPECT_TRUE(PortIsFree());
}

}  // namespace
}  // namespace veldt
