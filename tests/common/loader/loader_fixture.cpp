/*
 * Test helpers for the loader tests. RecordingView stores every view call in public fields that
 * tests read afterwards, and its on_log hook lets a test act partway through a run. FirmwareImage
 * and CpldFile build image files byte by byte, each with a 48-byte header of little-endian words
 * and zero-padded text fields, and TempDir::Write saves such bytes to a mkdtemp folder that is
 * removed with the object. SimRun starts a simulated loader line and points RunOptions at its port
 * with three retries.
 */
#include "loader_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace loader_test {

// The line is stored before on_log runs, so the callback already sees it in lines.
void RecordingView::LogMessage(const std::string& text, bool replace_top) {
  lines.push_back({text, replace_top});
  if (on_log) on_log(text);
}
void RecordingView::SetProgress(int percent) { progress.push_back(percent); }
void RecordingView::SetModuleLine(const std::string& text) { module_line = text; }
void RecordingView::ReportError(const std::string& text) { errors.push_back(text); }
bool RecordingView::AskCommit(loader::CommitCase c) {
  commits.push_back(c);
  return commit_answer;
}
bool RecordingView::AskCpldWarning(const std::string& usercode) {
  cpld_questions.push_back(usercode);
  return cpld_answer;
}

std::vector<std::string> RecordingView::Texts() const {
  std::vector<std::string> out;
  for (const Line& l : lines) out.push_back(l.text);
  return out;
}

bool RecordingView::Logged(const std::string& text) const {
  for (const Line& l : lines)
    if (l.text == text) return true;
  return false;
}

std::vector<std::string> RecordingView::WriteLines() const {
  std::vector<std::string> out;
  for (const Line& l : lines)
    if (l.text.rfind("Write: ", 0) == 0) out.push_back(l.text);
  return out;
}

namespace {
// Little-endian: 0x12345678 is appended as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Text shorter than size is padded with zero bytes, and longer text is truncated; "ABC" with size
// 20 gives 3 letters and 17 zeros.
void PutField(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? text[i] : 0);
}
}  // namespace

// Layout: magic word, 20-byte type, 20-byte revision and a zero word (48 bytes), then for each
// block its address, its length and its data.
std::vector<uint8_t> FirmwareImage(const std::string& type,
                                   const std::string& revision,
                                   const std::vector<Block>& blocks) {
  std::vector<uint8_t> out;
  Put32(out, 0x899F6770);
  PutField(out, type, 20);
  PutField(out, revision, 20);
  Put32(out, 0);
  for (const Block& b : blocks) {
    Put32(out, b.address);
    Put32(out, static_cast<uint32_t>(b.data.size()));
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  return out;
}

// Also a 48-byte header: magic, 20-byte type, one index byte (-1 is stored as 0xFF), 19-byte
// usercode and a zero word, followed by the raw XSVF bytes.
std::vector<uint8_t> CpldFile(const std::string& type, int8_t index,
                              const std::string& usercode,
                              const std::vector<uint8_t>& xsvf) {
  std::vector<uint8_t> out;
  Put32(out, 0x6869BADD);
  PutField(out, type, 20);
  out.push_back(static_cast<uint8_t>(index));
  PutField(out, usercode, 19);
  Put32(out, 0);
  out.insert(out.end(), xsvf.begin(), xsvf.end());
  return out;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> out(n);
  // Byte i is seed + 7·i mod 256; seed 1 gives 1, 8, 15, 22, ...
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
  return out;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/loader_test.XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl, and path_ copies that name before the stack buffer goes
  // away.
  path_ = mkdtemp(tmpl);
}
TempDir::~TempDir() { std::filesystem::remove_all(path_); }

// Returns the path whether or not the file could be opened; empty bytes leave an empty file.
std::string TempDir::Write(const std::string& name,
                           const std::vector<uint8_t>& bytes) {
  std::string p = path_ + "/" + name;
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return p;
}

SimRun::SimRun(const vantsim::LoaderConfig& config) {
  std::string error;
  sim = vantsim::LoaderLine::Start(config, &error);
  // A failed start is recorded without ending the test, and the port is left empty.
  if (!sim) ADD_FAILURE() << error;
  options.port = sim ? sim->Path() : "";
  options.retries = 3;
}

std::vector<std::string> SimRun::Requests(const std::string& prefix) const {
  std::vector<std::string> out;
  // Requires sim to have started; rfind at position 0 is a prefix test.
  for (const std::string& r : sim->Requests())
    if (r.rfind(prefix, 0) == 0) out.push_back(r);
  return out;
}

}  // namespace loader_test
