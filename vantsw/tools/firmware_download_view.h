// What the loader exchanges show during the utility's download: a labelled
// reply on the popup's first line, errors in the error window.
#pragma once

#include <string>

#include "common/loader/loader_view.h"

// The popup's two text lines: rows 11 and 12 from column 20, 40 wide.
inline constexpr int kDownloadFirstRow = 11;
inline constexpr int kDownloadSecondRow = 12;
inline constexpr int kDownloadTextCol = 20;
inline constexpr int kDownloadTextWidth = 40;

// Writes text on one of the two lines (cut to its width), in a style code.
void DownloadLine(int row, const std::string& text, int style = 0);

class DownloadPopupView : public loader::LoaderView {
 public:
  void LogMessage(const std::string& text, bool replace_top) override;
  void ReportError(const std::string& text) override;
  void SetProgress(int) override {}
  void SetModuleLine(const std::string&) override {}
  void SetFileLine(const std::string&) override {}
  void SetTitle(const std::string&) override {}
  void ShowButtons(loader::RunButtons) override {}
  // The utility asks no question during a download.
  bool AskCommit(loader::CommitCase) override { return true; }
  bool AskCpldWarning(const std::string&) override { return false; }
};
