// Everything the main window decides, without the window: the settings in
// force, the recent files, the auto-start flag, the selected file's
// description and usercode index, and the titles. The window only shows
// what this says and forwards what the operator does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/loader/run_options.h"
#include "veldt/settings.h"

namespace veldt {

class DownloaderModel {
 public:
  DownloaderModel(const VeldtSettings& settings, bool auto_start);

  VeldtSettings& Settings() { return settings_; }
  const VeldtSettings& Settings() const { return settings_; }

  // The file box's list, newest first.
  std::vector<std::string>& RecentFiles() { return recent_; }

  bool AutoStart() const { return auto_start_; }

  // "Firmware to be written:" for the file box's text; remembers the
  // usercode index of a CPLD update file for Query.
  std::string Describe(const std::string& path);
  std::optional<int> UsercodeIndex() const { return usercode_index_; }

  // Start Download: unless this is the auto-start, the boxes' file (made
  // absolute) and port become the settings; the auto-start flag is cleared. Returns what the
  // run is to use.
  loader::RunOptions BeginRun(const std::string& file_box, const std::string& port_box);
  // After the progress window closed with result: a good firmware run
  // puts the file on top of the recent files.
  void EndRun(int result, const std::string& file);

  // Options for the Query button (the port box's port, the current file).
  loader::RunOptions QueryOptions(const std::string& port_box) const;

  // Advanced menu.
  void ToggleSlow() { settings_.slow = !settings_.slow; }
  void ToggleVerbose() { settings_.verbose = !settings_.verbose; }
  void ToggleSkipPrompts() { settings_.prompt = !settings_.prompt; }
  bool SkipPrompts() const { return !settings_.prompt; }
  // The Retries dialog's text, read as a decimal number; below 3 gives 3.
  void SetRetriesFromText(const std::string& text);

  // Window titles: while active, and while another window is in front.
  static std::string ActiveTitle();
  static std::string InactiveTitle(const std::string& file_box);

 private:
  VeldtSettings settings_;
  bool auto_start_;
  std::vector<std::string> recent_;
  std::optional<int> usercode_index_;
};

// What a run started with these settings uses.
loader::RunOptions RunOptionsFrom(const VeldtSettings& settings);

// The file name without its directory.
std::string BaseName(const std::string& path);

}  // namespace veldt
