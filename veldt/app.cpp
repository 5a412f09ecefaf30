#include "veldt/app.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "veldt/absolute_path.h"
#include "veldt/command_line.h"
#include "veldt/downloader_model.h"
#include "veldt/gui/main_window.h"
#include "veldt/gui/message_boxes.h"
#include "veldt/gui/small_dialogs.h"
#include "veldt/qt_settings_store.h"
#include "veldt/recent_files.h"
#include "veldt/terminal/terminal_run.h"
#include "veldt/version.h"
#include "vant_version.h"

namespace veldt {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

int RunHeadless(const VeldtSettings& settings, SettingsStore& store) {
  StdinAnswers answers;
  TerminalView view(stdout, stderr, isatty(STDOUT_FILENO) != 0, answers);
  bool ok = RunInTerminal(RunOptionsFrom(settings), view);
  // Only a programmed firmware image joins the recent files; a CPLD update
  // file never does, as in the window.
  if (ok && !view.CpldUpdateCompleted()) {
    std::vector<std::string> recent = LoadRecentFiles(store);
    if (AddRecentFile(recent, settings.file_path)) SaveRecentFiles(store, recent);
  }
  SaveSettings(store, settings);
  return ok ? 0 : 1;
}

}  // namespace

bool HaveDisplay() {
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM");
}

std::string VersionText() {
  // The project's version first, as the other programs print theirs; the
  // product's own version date follows, as the About box shows it.
  return std::string("veldt ") + VANT_VERSION + " (" + kProductTitle + ", version " + kVersionDate + ")\n";
}

std::string UsageText() {
  return
      "Usage: veldt [<filename> <comport> [<options>]]\n"
      "       veldt -F<filename> [<options>]\n"
      "\n"
      "Downloads a firmware image (*.vld) or a CPLD update file into the VANT\n"
      "module through its serial loader (LOAD/NORMAL switch in LOAD).\n"
      "Without parameters the program opens its window.\n"
      "\n"
      "  <filename>   the image file\n"
      "  <comport>    the serial device, such as /dev/ttyUSB0\n"
      "  -V           verbose messages (protocol traces in the log)\n"
      "  -S           slow download (never raise the line rate)\n"
      "  -P           skip prompts (no \"Commit Firmware?\" question)\n"
      "  -R<n>        query retries (3 to 20)\n"
      "  -F<file>     open the window with this file and the saved settings,\n"
      "               without starting\n"
      "  -?, -H       show the command-line help window\n"
      "  --help       show this text\n"
      "  --version    show the version\n"
      "\n"
      "Switches may also be written /V, /S, /P, /R<n>, /F<file>, /?, /H; a word\n"
      "starting with '/' that is not exactly one of these is a path.\n"
      "With a file and a port the download starts at once. Without a display\n"
      "(DISPLAY and WAYLAND_DISPLAY unset) it runs in the terminal: the log on\n"
      "standard output, errors on standard error, questions on the terminal\n"
      "unless -P; Ctrl-C cancels. Exit code 0 on success, 1 on failure.\n";
}

int RunVeldt(int argc, char** argv) {
  // The command line is the program's own: Qt is given only the program
  // name, so that a word such as -reverse (read here as -R) does not also
  // change Qt. Qt keeps a reference to the count while it runs.
  int qt_argc = argc > 0 ? 1 : 0;
  QtSettingsStore store;
  VeldtSettings settings = LoadSettings(store);
  bool auto_start = false;

  if (argc > 1) {
    std::vector<std::string> words(argv + 1, argv + argc);
    CommandLine cl = ParseCommandLine(words, settings);
    switch (cl.outcome) {
      case CommandLine::Outcome::PrintUsage:
        std::fputs(UsageText().c_str(), stdout);
        return cl.ExitCode();
      case CommandLine::Outcome::PrintVersion:
        std::fputs(VersionText().c_str(), stdout);
        return cl.ExitCode();
      case CommandLine::Outcome::Error:
        if (HaveDisplay()) {
          QApplication app(qt_argc, argv);
          ShowErrorBox(nullptr, cl.message);
        } else {
          std::fprintf(stderr, "VELDT Error: %s\n", cl.message.c_str());
        }
        return cl.ExitCode();
      case CommandLine::Outcome::ShowHelp:
        if (HaveDisplay()) {
          QApplication app(qt_argc, argv);
          CommandLineHelpDialog dialog(nullptr);
          dialog.exec();
        } else {
          std::fputs(UsageText().c_str(), stdout);
        }
        return cl.ExitCode();
      case CommandLine::Outcome::Run:
        settings = cl.settings;
        // The file is stored and listed among the recent files; a name
        // relative to this folder would miss it on a start from elsewhere.
        settings.file_path = AbsolutePath(settings.file_path);
        auto_start = cl.auto_start;
        break;
    }
  }

  if (!HaveDisplay()) {
    if (auto_start && !settings.file_path.empty() && !settings.port_name.empty())
      return RunHeadless(settings, store);
    std::fputs(
        "veldt: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
        "Give an image file and a serial port to download in the terminal;\n"
        "see veldt --help.\n",
        stderr);
    return 1;
  }

  QApplication app(qt_argc, argv);
  QApplication::setApplicationName("VELDT");
  QApplication::setOrganizationName("Velmora R&D");
  DownloaderModel model(settings, auto_start);
  {
    MainWindow window(model, store);
    window.show();
    app.exec();
  }  // the window saves the recent files as it goes
  SaveSettings(store, model.Settings());
  return 0;
}

}  // namespace veldt
