#include "vantsw/config/config_file_screens.h"

#include "vantsw/config/config_file.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/files/file_picker.h"
#include "vantsw/ui/menu.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace vantsw::config {

int ReadConfigFileScreen(ConfigState& state) {
  Popup* popup = PopupOpen(10, 20, 13, 58, "LOAD OFFLINE FROM DISK");
  PutText("File to read:", 11, 22, 0, ' ', 0);
  for (;;) {
    std::string base;
    if (!FilePicker(12, 22, "*.VTM", base, 1)) {
      PopupClose(&popup);
      return 0;
    }
    const std::string name = base + ".VTM";
    state.fileName = name;
    const FileResult result = ReadConfigFile(name, state.memory);
    if (!result.message.empty()) ErrorMessage("%s", result.message.c_str());
    if (!result.opened) continue;  // back to the picker
    PopupClose(&popup);
    // A refused or short file leaves the memory copy as it was, edits and
    // all, so Quit must still ask about them.
    if (result.status == FileStatus::kOk) state.configChanged = 0;
    return 1;
  }
}

void WriteConfigFileScreen(ConfigState& state) {
  Popup* popup = PopupOpen(10, 20, 13, 58, "SAVE OFFLINE TO DISK");
  PutText("File to write:", 11, 22, 0, ' ', 0);
  for (;;) {
    std::string base;
    if (!FilePicker(12, 22, "*.VTM", base, 1)) break;
    const std::string name = base + ".VTM";
    state.fileName = name;
    if (ConfigFileExists(name) && !Confirm("File exists, overwrite it?")) continue;
    const FileResult result = WriteConfigFile(name, state.memory);
    if (!result.message.empty()) ErrorMessage("%s", result.message.c_str());
    if (!result.opened) continue;
    // Nothing reached the disk when the write failed: the edits are still
    // unsaved and Quit must still ask about them.
    if (result.status == FileStatus::kOk) state.configChanged = 0;
    break;
  }
  PopupClose(&popup);
}

void DeleteFileScreen(const char* extension, const char* title) {
  const std::string pattern = std::string("*") + extension;
  Popup* popup = PopupOpen(10, 20, 12, 60, title);
  PutText("File to delete:", 11, 22, 0, ' ', 0);
  std::string base;
  while (FilePicker(11, 38, pattern.c_str(), base, 1)) {
    const FileResult result = DeleteConfigFile(base + extension);
    if (!result.message.empty()) ErrorMessage("%s", result.message.c_str());
    base.clear();
  }
  PopupClose(&popup);
}

}  // namespace vantsw::config
