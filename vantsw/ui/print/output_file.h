#pragma once
// Where a screen print goes. A name that is a character device or a pipe
// (a printer port, a terminal) is written straight through and appended
// to, as a printer expects. Anything else is a file, written whole or not
// at all: the text goes to a temporary file beside it, which then replaces
// it, so a full disk never leaves half a page behind the old print.

#include <string>

class PrintOutputFile {
 public:
  PrintOutputFile() = default;
  PrintOutputFile(const PrintOutputFile&) = delete;
  PrintOutputFile& operator=(const PrintOutputFile&) = delete;
  // An output opened and never written is abandoned: the temporary file
  // goes, the target stays as it was.
  ~PrintOutputFile();

  // Returns 1 when `name` can be written. Fails (0) for an empty name, a
  // folder, a block device, a read-only file, a pipe nobody reads, and a
  // missing or unwritable folder.
  int Open(const char* name);
  // Writes the text and closes. A file replaces its target only when all
  // of it was written; returns 0 when anything failed (the target then
  // stays as it was).
  int WriteAndClose(const std::string& text);

 private:
  void Abandon();

  int fd_ = -1;
  bool direct_ = false;  // device or pipe: no temporary file
  std::string target_;   // the file the temporary one replaces
  std::string temp_;
};
