// Windows implementation of platform/dynamic_library.h (LoadLibraryA).
#include "platform/dynamic_library.h"

#include <windows.h>

#include <cstdio>

namespace platform {

ModuleHandle LoadDynamicLibrary(const char* fileName, char* error, size_t errorSize) {
  // A bare file name goes through the standard search order: the program's
  // directory, the system directories, the current directory, then PATH.
  HMODULE module = ::LoadLibraryA(fileName);
  if (module == nullptr && error != nullptr && errorSize > 0) {
    const DWORD code = ::GetLastError();
    char message[256] = {};
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                    message, sizeof message, nullptr);
    // The system's message ends in a line end; the text stays one line.
    while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n' || message[length - 1] == ' ')) {
      message[--length] = '\0';
    }
    std::snprintf(error, errorSize, "error %lu%s%s", static_cast<unsigned long>(code), length > 0 ? ": " : "",
                  message);
  }
  return module;
}

bool DynamicLibraryPath(ModuleHandle module, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  if (module == nullptr) return false;
  const DWORD length = ::GetModuleFileNameA(static_cast<HMODULE>(module), out, static_cast<DWORD>(size));
  // A full buffer means the path was cut.
  if (length == 0 || length >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

void* FindLibrarySymbol(ModuleHandle module, const char* name) {
  // GetProcAddress(NULL, ...) would search the program itself.
  if (module == nullptr) return nullptr;
  FARPROC symbol = ::GetProcAddress(static_cast<HMODULE>(module), name);
  return reinterpret_cast<void*>(symbol);
}

void FreeDynamicLibrary(ModuleHandle module) {
  if (module == nullptr) return;
  ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace platform
