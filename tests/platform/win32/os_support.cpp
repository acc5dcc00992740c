// The Windows side of the platform suite's helpers (support.h).
#include <windows.h>

#include "support.h"

// In the program's export table, where GetProcAddress(NULL, ...) would look.
extern "C" __declspec(dllexport) int QvPlatformTestProgramMark() { return 7; }

namespace platform_test {

const char kStoredLineEnd[] = "\r\n";
const uint32_t kWrongKindError = ERROR_INVALID_HANDLE;
const uint32_t kBadCountsError = ERROR_INVALID_PARAMETER;
// KillHostProcess ends a process with exit code 1; a fault shows as its
// exception code (PrepareHostProcess).
const platform::HostExit kKilledHostExit = {false, 1};
const platform::HostExit kCrashedHostExit = {false, static_cast<int32_t>(EXCEPTION_ACCESS_VIOLATION)};

std::string ProcessTag() { return std::to_string(::GetCurrentProcessId()); }

bool TestModuleIsLoaded() {
  // Asked by its file name: a loaded module is known by it whatever the path.
  const char* path = QV_TEST_MODULE;
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return ::GetModuleHandleA(name) != nullptr;
}

bool FoundWithoutAModule(const char* name) { return ::GetProcAddress(::GetModuleHandleA(nullptr), name) != nullptr; }

}  // namespace platform_test
