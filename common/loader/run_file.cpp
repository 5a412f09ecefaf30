/*
 * Sets up the progress view for a download and hands the image to the CPLD updater or the firmware
 * download, depending on what its header says. It also runs a one-off revision or usercode query
 * with a silent view. That query returns either the module's reply or a short status text, and
 * never raises an error box.
 */
#include <cstdio>

#include "common/loader/run.h"

namespace loader {

namespace {
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

int RunFile(const RunOptions& options, LoaderView& view,
            const std::atomic<bool>* cancel) {
  // The title shows only the part after the last slash, so "/tmp/a.bin" becomes "a.bin -
  // Downloading Firmware", while the file line keeps the full path.
  view.SetTitle(BaseName(options.file) + " - Downloading Firmware");
  view.SetFileLine("Downloading " + options.file + " via " + options.port);
  view.SetProgress(0);
  view.ShowButtons(RunButtons::CancelOnly);

  LoaderSession session(options, view, cancel);
  ImageFile file;
  std::string error;
  if (!file.ReadImageHeader(options.file, &error)) {
    view.ReportError(error);
    // A header that cannot be read is reported in the view, and 0 is returned without touching the
    // port.
    return 0;
  }
  // The header alone chooses the path; both branches share the same session, so cancellation and
  // retries apply to either.
  if (file.Header().IsCpld()) return UpdateCpld(session, file);
  return RunDownload(session, file);
}

std::string QueryRevisionField(const RunOptions& options,
                               std::optional<int> usercode_index,
                               const std::atomic<bool>* cancel) {
  SilentView quiet;
  LoaderSession session(options, quiet, cancel);
  // This text is returned for any step the cancel flag interrupted, so a cancelled query reads
  // differently from a module that did not answer.
  const char* kCancelled = "Not queried";
  if (!session.OpenLoaderPort(kLoaderRates[0], true))
    return "COM: Unavailable";
  if (!session.FindLoader(true))
    return session.Cancelled() ? kCancelled : "Module unresponsive";
  char command[16];
  // Only the low byte of the index is sent, so 300 becomes 0x2C and the command is ":U2C\r"; with
  // no index the plain revision query ":R\r" is sent.
  if (usercode_index)
    std::snprintf(command, sizeof command, ":U%02X\r", *usercode_index & 0xFF);
  else
    std::snprintf(command, sizeof command, ":R\r");
  // On success the reply text is copied out before the port is closed; otherwise the cancel flag
  // decides which status string is returned.
  std::string text = session.QueryModule(command, nullptr, 500)
                         ? session.Reply()
                         : session.Cancelled() ? kCancelled
                                               : "Module query failed";
  session.ClosePort();
  return text;
}

}  // namespace loader
