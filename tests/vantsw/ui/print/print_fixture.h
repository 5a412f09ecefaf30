// Screen-print tests: the toolkit on an in-memory console, F1 bound to
// PrintScreen, and a fresh working folder for the output files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/vantsw/ui/ui_fixture.h"
#include "vantsw/ui/hotkeys.h"
#include "vantsw/ui/keys.h"
#include "vantsw/ui/print/print_screen.h"

namespace fs = std::filesystem;

// A temporary folder, made the working folder for the life of the object.
class WorkingFolder {
 public:
  WorkingFolder() : old_(fs::current_path()) {
    std::string tmpl = (fs::temp_directory_path() / "vantsw-print-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    EXPECT_FALSE(path_.empty());
    fs::current_path(path_);
  }
  ~WorkingFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  const fs::path& path() const { return path_; }
  // Names of everything in the folder, sorted, space-separated.
  std::string Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.insert(e.path().filename().string());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }

 private:
  fs::path old_;
  fs::path path_;
};

inline std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrintScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    AddHotKey(kKeyF1, PrintScreen);
  }
  // Presses F1 in the middle of reading keys, answers the dialog with
  // `dialogKeys`, and checks that the reader then gets the key after.
  void PressF1(std::string_view dialogKeys) {
    console.Type("\x91");
    console.Type(dialogKeys);
    console.Type("z");
    EXPECT_EQ(GetKey(-1), 'z');
    EXPECT_EQ(console.KeysLeft(), 0u);
  }

  WorkingFolder folder;
};

// One printed row: 80 characters, CR, 80 underline marks, CR LF; both
// halves given as their start and padded with spaces.
inline std::string PrintedRow(std::string chars, std::string marks) {
  chars.resize(80, ' ');
  marks.resize(80, ' ');
  return chars + "\r" + marks + "\r\n";
}
