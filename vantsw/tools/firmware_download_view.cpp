/*
 * Shows the download's replies on the popup's first text line, cut to the line's width, and sends
 * each loader error to the error window.
 */
#include "vantsw/tools/firmware_download_view.h"

#include "vantsw/ui/error_window.h"
#include "vantsw/ui/screen.h"

void DownloadLine(int row, const std::string& text, int style) {
  PutText(text.c_str(), row, kDownloadTextCol, kDownloadTextWidth, ' ', static_cast<uint32_t>(style));
}

void DownloadPopupView::LogMessage(const std::string& text, bool) { DownloadLine(kDownloadFirstRow, text); }

void DownloadPopupView::ReportError(const std::string& text) { ErrorWindow(text.c_str()); }
