/*
 * Holds the main window's decisions apart from any widget: the settings in force, the auto-start
 * flag, the recent files and the usercode index of the last described file. BeginRun and EndRun
 * bracket each download. BeginRun copies the boxes into the settings, except on the auto-start,
 * and EndRun adds the file to the recent list after a good run. RunOptionsFrom is the one
 * conversion from settings to loader options, used by both downloads and queries.
 */
#include "veldt/downloader_model.h"

#include <cstdlib>

#include "common/loader/image_file.h"
#include "veldt/absolute_path.h"
#include "veldt/recent_files.h"
#include "veldt/version.h"

namespace veldt {

DownloaderModel::DownloaderModel(const VeldtSettings& settings, bool auto_start)
    : settings_(settings), auto_start_(auto_start) {}

std::string DownloaderModel::Describe(const std::string& path) {
  loader::FileDescription d = loader::DescribeFile(path);
  // Overwritten on every call, so Query uses the index of whatever file was described last.
  usercode_index_ = d.usercode_index;
  return d.text;
}

loader::RunOptions DownloaderModel::BeginRun(const std::string& file_box,
                                             const std::string& port_box) {
  // On the auto-start the settings came from the command line and are used as they stand; the
  // boxes are not read.
  if (!auto_start_) {
    // Kept absolute: the next start may be from another folder.
    settings_.file_path = AbsolutePath(file_box);
    settings_.port_name = port_box;
  }
  // Cleared on every run, so only the first BeginRun can skip the boxes.
  auto_start_ = false;
  return RunOptionsFrom(settings_);
}

void DownloaderModel::EndRun(int result, const std::string& file) {
  // Only result 1 counts as a good run; any other result leaves the list as it was.
  if (result == 1) AddRecentFile(recent_, file);
}

loader::RunOptions DownloaderModel::QueryOptions(const std::string& port_box) const {
  loader::RunOptions o = RunOptionsFrom(settings_);
  o.port = port_box;
  return o;
}

void DownloaderModel::SetRetriesFromText(const std::string& text) {
  // strtol gives 0 for text with no leading digits, which ClampRetries then raises; for example
  // "abc" gives 0, which becomes 3.
  settings_.retries = ClampRetries(std::strtol(text.c_str(), nullptr, 10));
}

std::string DownloaderModel::ActiveTitle() { return kActiveTitle; }

std::string DownloaderModel::InactiveTitle(const std::string& file_box) {
  return BaseName(file_box) + " - " + kActiveTitle;
}

loader::RunOptions RunOptionsFrom(const VeldtSettings& s) {
  loader::RunOptions o;
  o.file = s.file_path;
  o.port = s.port_name;
  o.retries = s.retries;
  o.verbose = s.verbose;
  o.slow = s.slow;
  o.prompts = s.prompt;
  return o;
}

std::string BaseName(const std::string& path) {
  // Only '/' separates; a path with backslashes comes back whole.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace veldt
