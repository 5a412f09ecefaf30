// Helpers shared by the fuzz harnesses.
//
// Every harness is one file, <name>_fuzzer.cpp, defining
// LLVMFuzzerTestOneInput. It is built twice: with libFuzzer for fuzzing
// (-DVANT_FUZZ=ON, clang), and with replay_main.cpp into a plain program
// that the test suite runs over the harness's seed folder (fuzz/seeds/<name>)
// so that every seed, and every crash once added there, stays a test.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Parsers that read files get the input through a file of this process's
// own, rewritten for every input: in memory (/dev/shm) where there is one,
// which is some thirty times faster than a disk-backed /tmp.
class InputFile {
 public:
  explicit InputFile(const char* name) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/vant-fuzz-" + std::to_string(getpid()) +
            "-" + name;
  }
  ~InputFile() { unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline bool WriteInput(const InputFile& file, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(file.path().c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// A broken promise of the code under test: stop with a crash the fuzzer
// records.
inline void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz
