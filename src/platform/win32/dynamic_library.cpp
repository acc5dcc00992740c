// Windows implementation of platform/dynamic_library.h (LoadLibraryA).
#include "platform/dynamic_library.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "library_search.h"

namespace platform {

namespace {

// See library_search.h.
char preferredFolder[MAX_PATH] = {};

bool IsBareName(const char* fileName) {
  return std::strpbrk(fileName, "\\/:") == nullptr;
}

// Pinned: no FreeLibrary unloads it before the process ends. A module that
// cannot be pinned is still used; it then goes with its last reference.
void Pin(void* module) {
  if (module == nullptr) return;
  HMODULE pinned = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(module), &pinned);
}

}  // namespace

void PreferLibraryFolder(const char* folder) {
  if (std::strlen(folder) < sizeof preferredFolder) std::strcpy(preferredFolder, folder);
}

ModuleHandle LoadDynamicLibrary(const char* fileName, char* error, size_t errorSize) {
  char path[MAX_PATH * 2];
  if (preferredFolder[0] != '\0' && IsBareName(fileName) &&
      std::strlen(preferredFolder) + 1 + std::strlen(fileName) < sizeof path) {
    std::strcpy(path, preferredFolder);
    std::strcat(path, "\\");
    std::strcat(path, fileName);
    // Its own dependencies are looked for from its folder on, as they would
    // be in the JVM. One that cannot be loaded here (a 64-bit JVM's folder
    // may hold a 64-bit build of it) leaves the search to go on.
    ModuleHandle module = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module != nullptr) {
      Pin(module);
      return module;
    }
  }
  // A bare file name goes through the standard search order: the program's
  // directory, the system directories, the current directory, then PATH.
  HMODULE module = ::LoadLibraryA(fileName);
  Pin(module);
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
