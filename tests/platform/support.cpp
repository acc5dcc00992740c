/*
 * Helpers that work alike on every OS: converting a text to its stored bytes, building names that
 * carry the process id, switching into a scratch folder, and reading and writing files in binary
 * mode, so that line ends stay as they are.
 */
#include "support.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace platform_test {

std::string Stored(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') {
      bytes += kStoredLineEnd;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

std::string UniqueName(const std::string& role) { return "qv_platform_test_" + ProcessTag() + "_" + role; }

ScratchDirectory::ScratchDirectory(const std::string& role)
    : previous_(fs::current_path()), path_(fs::temp_directory_path() / UniqueName(role)) {
  // Clears what an earlier process with the same id and role may have left.
  fs::remove_all(path_);
  fs::create_directories(path_);
  fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  // Leaves the folder before removing it, since Windows keeps a current folder from being removed.
  // Errors are swallowed because a destructor must not throw.
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace platform_test
