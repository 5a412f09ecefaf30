/*
 * Implements the temporary folder and the whole-file helpers shared by the config tests. TempDir
 * creates a uniquely named folder under the system temp path and removes it, with everything in
 * it, when it is destroyed.
 */
#include "temp_dir_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantsw::config::testing {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so it writes into tmpl's buffer. On success
  // that buffer holds the created path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vantcfgXXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added first, so a test that left the folder unreadable or unwritable
  // cannot block its removal. Errors land in ec rather than throwing from a destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadAll(const std::string& path) {
  // A file that cannot be opened yields an empty string, because the failed stream supplies no
  // characters.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  // Any existing file is truncated, and write failures are not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vantsw::config::testing
