// Small helpers shared by the Windows tests.
#pragma once

#include <windows.h>

#include <string>

namespace win32_test {

// A kernel object name of this process alone, so parallel test processes in
// the same Wine prefix never meet each other's objects.
inline std::string UniqueName(const char* role) {
  return std::string("qv_test_") + std::to_string(::GetCurrentProcessId()) + "_" + role;
}

// The directory of the running program, with a trailing backslash.
inline std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// A fresh, empty directory under the system temp directory, removed with
// everything in it at the end of the scope. It becomes the current directory
// while it lives, because the trace file and the library search both go
// through the current directory.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const char* role) {
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + UniqueName(role);
    RemoveTree(path_);
    ::CreateDirectoryA(path_.c_str(), nullptr);
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    previous_ = previous;
    ::SetCurrentDirectoryA(path_.c_str());
  }
  ~ScratchDirectory() {
    ::SetCurrentDirectoryA(previous_.c_str());
    RemoveTree(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA entry;
    HANDLE find = ::FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const std::string full = dir + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(full);
        } else {
          ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          ::DeleteFileA(full.c_str());
        }
      } while (::FindNextFileA(find, &entry));
      ::FindClose(find);
    }
    ::RemoveDirectoryA(dir.c_str());
  }

  std::string path_;
  std::string previous_;
};

// Reads a whole file as bytes; empty when it does not exist.
std::string ReadFileBytes(const std::string& path);
// True when the file exists.
bool FileExists(const std::string& path);

}  // namespace win32_test
