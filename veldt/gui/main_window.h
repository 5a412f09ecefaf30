// "Firmware Download": the file box with its recent files and path
// completion, the port box, the file's description, the module's revision,
// Query, Start Download and the menus. A thin view over DownloaderModel.
#pragma once

#include <QMainWindow>
#include <memory>
#include <atomic>
#include <thread>

#include "veldt/downloader_model.h"
#include "veldt/gui/help_viewer.h"
#include "veldt/settings.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace veldt {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Loads the recent files from store; saves them there when destroyed.
  MainWindow(DownloaderModel& model, SettingsStore& store,
             QStringList help_candidates = HelpViewer::DefaultCandidates());
  ~MainWindow() override;

  // The operator's actions, also reached by the buttons and menus.
  void Browse();
  void Query();
  void StartDownload();
  void SetRetries();
  void ShowAbout();
  void ShowHelp();

  bool Querying() const { return query_thread_.joinable(); }
  QString RevisionField() const;
  QString DescriptionField() const;
  QComboBox* FileBox() const { return file_box_; }
  QComboBox* PortBox() const { return port_box_; }
  QMenu* RecentMenu() const { return recent_menu_; }
  HelpViewer& Help() { return help_; }

  // Puts the title that fits the window's activation.
  void UpdateTitle();

 signals:
  void QueryFinished();
  void RunFinished(int result);

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Cancel and the close box end a query in progress (within one reply
  // timeout); the program then ends once it has let go of the port.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void FillPortBox();
  void FillFileList();
  void Describe(const QString& path);
  void RefreshChecks();
  void RebuildRecentMenu();
  void QueryDone(const QString& text);
  void SetBusy(bool busy);

  DownloaderModel& model_;
  SettingsStore& store_;
  HelpViewer help_;
  QComboBox* file_box_ = nullptr;
  QComboBox* port_box_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* revision_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* query_ = nullptr;
  QPushButton* start_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QAction* open_action_ = nullptr;
  QAction* slow_action_ = nullptr;
  QAction* verbose_action_ = nullptr;
  QAction* skip_action_ = nullptr;
  std::thread query_thread_;
  // Set when the window goes: the query then ends within one reply timeout
  // instead of running through all its retries at three rates.
  std::atomic<bool> query_cancel_{false};
  bool auto_start_pending_ = false;
  bool running_ = false;
};

}  // namespace veldt
