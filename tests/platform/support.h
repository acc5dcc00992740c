// Helpers of the platform suite. The cases are the same on every OS; what
// differs (line ends, error codes, asking the OS about a module) is in
// posix/os_support.cpp or win32/os_support.cpp, chosen in CMake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/host_process.h"

namespace platform_test {

// --- Per OS (os_support.cpp) ------------------------------------------------

// This process's id. Windows keeps named objects per Wine prefix, so names
// and folders carry it and parallel test processes never meet.
std::string ProcessTag();

// What a text-file append stores for each "\n": CR LF on Windows.
extern const char kStoredLineEnd[];

// The native codes of a refused creation: a name that an object of the other
// kind holds, and counts out of range.
extern const uint32_t kWrongKindError;
extern const uint32_t kBadCountsError;

// Whether the test module (QV_TEST_MODULE) is loaded now, asked of the OS
// without loading it.
bool TestModuleIsLoaded();

// Exported by the test program itself (os_support.cpp).
constexpr char kProgramSymbol[] = "QvPlatformTestProgramMark";
// Whether the OS's own look-up finds `name` when given no module:
// dlsym(RTLD_DEFAULT) searches the whole process, GetProcAddress(NULL) the
// program.
bool FoundWithoutAModule(const char* name);

// How a process started with StartHostProcess is seen to end when
// KillHostProcess ended it, and when it wrote into its first page.
extern const platform::HostExit kKilledHostExit;
extern const platform::HostExit kCrashedHostExit;

// --- The same everywhere (support.cpp) ---------------------------------------

// `text` as a text-file append stores it.
std::string Stored(const std::string& text);

// A name for a named object of this process alone.
std::string UniqueName(const std::string& role);

// A fresh, empty folder under the temporary folder, the current folder while
// it lives (the trace file goes where the current folder is), removed with
// its contents at the end of the scope.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& role);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// A whole file's bytes; empty when it does not exist.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace platform_test
