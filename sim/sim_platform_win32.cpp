// Windows implementation of sim_platform.h.
#include "sim_platform.h"

#include <windows.h>

namespace sim {

std::string ReadEnvironment(const char* name) {
  char buffer[4096];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return "";
  return std::string(buffer, length);
}

void AppendToFile(const std::string& path, const char* text, size_t length) {
  // FILE_APPEND_DATA alone should put every write at the end as one piece, but
  // under Wine concurrent appends can overwrite each other. A named mutex
  // serialises the appends of both simulated libraries; it is the simulator's
  // own and unrelated to the bridge's objects.
  static HANDLE appendLock = CreateMutexA(nullptr, FALSE, "Quorvane_Sim_Log_Append");
  if (appendLock != nullptr) WaitForSingleObject(appendLock, INFINITE);
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
  }
  if (appendLock != nullptr) ReleaseMutex(appendLock);
}

void WriteStandardError(const std::string& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace sim
