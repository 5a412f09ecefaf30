// Shared pieces of the loader tests: a view that records what a run shows,
// image files built byte by byte, and a simulated loader on a pty.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/loader/loader_view.h"
#include "common/loader/run_options.h"
#include "vantsim/loader/loader_line.h"

namespace loader_test {

class RecordingView : public loader::LoaderView {
 public:
  struct Line {
    std::string text;
    bool replace;
  };
  void LogMessage(const std::string& text, bool replace_top) override;
  void SetProgress(int percent) override;
  void SetModuleLine(const std::string& text) override;
  void SetFileLine(const std::string& text) override { file_line = text; }
  void SetTitle(const std::string& text) override { title = text; }
  void ShowButtons(loader::RunButtons b) override { buttons = b; }
  void ReportError(const std::string& text) override;
  bool AskCommit(loader::CommitCase c) override;
  bool AskCpldWarning(const std::string& usercode) override;
  void CpldCompleted() override { cpld_completed = true; }

  // Every log line in the order logged.
  std::vector<std::string> Texts() const;
  bool Logged(const std::string& text) const;
  // The "Write: ..." lines, in order.
  std::vector<std::string> WriteLines() const;

  std::vector<Line> lines;
  std::vector<int> progress;
  std::string module_line, file_line, title;
  std::vector<std::string> errors;
  std::vector<loader::CommitCase> commits;
  bool cpld_completed = false;
  std::vector<std::string> cpld_questions;
  loader::RunButtons buttons = loader::RunButtons::CancelOnly;
  bool commit_answer = true;
  bool cpld_answer = true;
  // Called after each log line, for tests that act in the middle of a run.
  std::function<void(const std::string&)> on_log;
};

struct Block {
  uint32_t address;
  std::vector<uint8_t> data;
};

// Bytes of a firmware image file. embedded: the seven characters placed at
// offset 1080 as 16-bit units (the first block must reach that far).
std::vector<uint8_t> FirmwareImage(const std::string& type,
                                   const std::string& revision,
                                   const std::vector<Block>& blocks);
std::vector<uint8_t> CpldFile(const std::string& type, int8_t index,
                              const std::string& usercode,
                              const std::vector<uint8_t>& xsvf);
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1);

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A simulated loader and the options for a run against it.
struct SimRun {
  explicit SimRun(const vantsim::LoaderConfig& config = {});
  std::unique_ptr<vantsim::LoaderLine> sim;
  loader::RunOptions options;
  std::vector<std::string> Requests() const { return sim->Requests(); }
  // The requests whose text begins with prefix.
  std::vector<std::string> Requests(const std::string& prefix) const;
};

inline constexpr const char* kType = "VNT IBS MASTER";

}  // namespace loader_test
